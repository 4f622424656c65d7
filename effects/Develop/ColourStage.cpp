/*
 * Runs the colour, split-tone and vignette passes as a fixed chain over half-resolution textures
 * and repeats as little of it as a parameter change demands. Pixels go from colourIn and lumaIn to
 * passA, then passB, then passC, which run downloads. Two members join one run to the next: last
 * holds the latest settings, and doneThrough the last step whose texture still matches them.
 * createTextures and createPrograms have to come before run.
 */
#include "ColourStage.h"
#include "CvUtils.h"

#include "GLDevColor.h"
#include "GLSplitTone.h"
#include "GLVignette.h"
#include "TImprocServer.h"

#include <algorithm>
#include <array>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a free function at global
// scope.
static void initDevColorBundle()
{
    Q_INIT_RESOURCE(devcolor);
}

void ColourStage::registerShaders()
{
    initDevColorBundle();
}

float ColourStage::value(const QVariantMap &params, const char *key)
{
    return params.value(QString::fromLatin1(key)).toFloat();
}

ColourStage::Settings ColourStage::Settings::fromParams(const QVariantMap &params, const char *const (&keys)[13])
{
    Settings s;
    float *const fields[13] = {&s.vibrance,          &s.saturation,     &s.temperature,      &s.tint,
                               &s.highlightHue,      &s.highlightStrength, &s.shadowHue,     &s.shadowStrength,
                               &s.balance,           &s.vignetteAmount, &s.vignetteMidpoint, &s.vignetteRoundness,
                               &s.vignetteFeather};
    // Position is the only link between key and field, so a caller's list must follow the pointer
    // order above. A list of another length does not compile, because the parameter is a reference
    // to an array of 13.
    for (int i = 0; i < 13; ++i)
        *fields[i] = value(params, keys[i]);
    return s;
}

ColourStage::~ColourStage()
{
    release();
}

void ColourStage::createTextures(int w, int h)
{
    colourIn = ESFbo(w, h, 1);
    lumaIn = ESFbo(w, h, 0);
    passA = ESFbo(w, h, 1);
    passB = ESFbo(w, h, 1);
    passC = ESFbo(w, h, 1);
    // The new textures hold no output yet, so the next run has to begin at Luma.
    doneThrough = -1;
}

void ColourStage::createPrograms()
{
    if (!devColor)
        devColor = new GLDevColor;
    if (!splitTone)
        splitTone = new GLSplitTone;
    if (!vignette)
        vignette = new GLVignette;
}

bool ColourStage::runDevColorPass(const ESFbo &in, const ESFbo &luma, const ESFbo &out, float vibrance,
                                  float saturation, float temperature, float tint, float noiseT)
{
    devColor->setColour(vibrance, saturation, temperature, tint, noiseT);
    return devColor->proc(QList<ESFbo>{in, luma}, out);
}

int ColourStage::firstChangedStep(const Settings &a, const Settings &b)
{
    // The fields in their order with the pass that reads each.
    auto fields = [](const Settings &s) {
        return std::array<float, 13>{s.vibrance,          s.saturation,     s.temperature,      s.tint,
                                     s.highlightHue,      s.highlightStrength, s.shadowHue,     s.shadowStrength,
                                     s.balance,           s.vignetteAmount, s.vignetteMidpoint, s.vignetteRoundness,
                                     s.vignetteFeather};
    };
    static const int readBy[13] = {Colour,    Colour,    Colour,    Colour,   SplitTone, SplitTone, SplitTone,
                                   SplitTone, SplitTone, Vignette, Vignette, Vignette,  Vignette};
    const std::array<float, 13> x = fields(a), y = fields(b);
    // The passes in readBy never decrease, so the first difference names the earliest pass: a
    // change of balance alone stops at index 8 and gives SplitTone, which keeps passA in use. The
    // negated == makes NaN count as a change, since NaN does not equal itself.
    for (int i = 0; i < 13; ++i)
        if (!(x[i] == y[i]))
            return readBy[i];
    return StepCount;
}

cv::Mat ColourStage::run(const cv::Mat &halfRGBA, bool lumaChanged, const std::function<cv::Mat()> &luma,
                         const Settings &s)
{
    const QSize size(halfRGBA.cols, halfRGBA.rows);
    if (!devColor || halfRGBA.empty() || colourIn.size() != size)
        return cv::Mat();
    // A step can start only when the one before it is complete. If the last run was cancelled
    // after Colour and now just the vignette differs, this is min(Vignette, SplitTone), so split
    // tone is made up first.
    int start = std::min(lumaChanged ? int(Luma) : firstChangedStep(s, last), doneThrough + 1);
    last = s;
    // Lowered before a pass runs, so an early return below leaves the outputs from start onwards
    // marked as stale.
    doneThrough = start - 1;
    firstRun = start;
    auto cancelled = [] { return TImprocServer::instance()->isCancelled(); };

    if (start <= Luma) {
        const cv::Mat luma8 = luma();
        if (luma8.size() != halfRGBA.size() || cancelled())
            return cv::Mat();
        // A view into a larger matrix has gaps between its rows; the clone packs them for the
        // upload.
        colourIn.upload(halfRGBA.isContinuous() ? halfRGBA : halfRGBA.clone());
        lumaIn.upload(luma8);
        doneThrough = Luma;
    }
    if (start <= Colour) {
        if (cancelled())
            return cv::Mat();
        runDevColorPass(colourIn, lumaIn, passA, s.vibrance, s.saturation, s.temperature, s.tint, noiseFloor);
        // Asked again after the pass, so that a step during which the request was cancelled is not
        // recorded as complete.
        if (cancelled())
            return cv::Mat();
        doneThrough = Colour;
    }
    if (start <= SplitTone) {
        if (cancelled())
            return cv::Mat();
        splitTone->highlightHue = s.highlightHue;
        splitTone->highlightStrength = s.highlightStrength;
        splitTone->shadowHue = s.shadowHue;
        splitTone->shadowStrength = s.shadowStrength;
        splitTone->balance = s.balance;
        splitTone->proc(passA, passB);
        if (cancelled())
            return cv::Mat();
        doneThrough = SplitTone;
    }
    if (start <= Vignette) {
        if (cancelled())
            return cv::Mat();
        vignette->amount = s.vignetteAmount;
        vignette->midpoint = s.vignetteMidpoint;
        vignette->roundness = s.vignetteRoundness;
        vignette->feather = s.vignetteFeather;
        vignette->proc(passB, passC);
        if (cancelled())
            return cv::Mat();
        doneThrough = Vignette;
    }

    // With start at StepCount the passes above are skipped and passC is simply read back again.
    cv::Mat result = CvUtils::largeMat(halfRGBA.rows, halfRGBA.cols, CV_8UC4);
    passC.download(result);
    return result;
}

void ColourStage::release()
{
    delete devColor;
    delete splitTone;
    delete vignette;
    // Nulling the pointers lets release run twice, as it does when the destructor follows an
    // explicit call, and lets createPrograms build new programs.
    devColor = nullptr;
    splitTone = nullptr;
    vignette = nullptr;
    colourIn = ESFbo();
    lumaIn = ESFbo();
    passA = ESFbo();
    passB = ESFbo();
    passC = ESFbo();
    doneThrough = -1;
}
