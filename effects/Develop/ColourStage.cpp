#include "ColourStage.h"
#include "CvUtils.h"

#include "GLDevColor.h"
#include "GLSplitTone.h"
#include "GLVignette.h"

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

cv::Mat ColourStage::run(const cv::Mat &halfRGBA, const cv::Mat &luma8, const Settings &s)
{
    const QSize size(halfRGBA.cols, halfRGBA.rows);
    if (!devColor || halfRGBA.empty() || colourIn.size() != size || luma8.size() != halfRGBA.size())
        return cv::Mat();
    colourIn.upload(halfRGBA.isContinuous() ? halfRGBA : halfRGBA.clone());
    lumaIn.upload(luma8);
    runDevColorPass(colourIn, lumaIn, passA, s.vibrance, s.saturation, s.temperature, s.tint, noiseFloor);

    splitTone->highlightHue = s.highlightHue;
    splitTone->highlightStrength = s.highlightStrength;
    splitTone->shadowHue = s.shadowHue;
    splitTone->shadowStrength = s.shadowStrength;
    splitTone->balance = s.balance;
    splitTone->proc(passA, passB);

    vignette->amount = s.vignetteAmount;
    vignette->midpoint = s.vignetteMidpoint;
    vignette->roundness = s.vignetteRoundness;
    vignette->feather = s.vignetteFeather;
    vignette->proc(passB, passA);

    cv::Mat result = CvUtils::largeMat(halfRGBA.rows, halfRGBA.cols, CV_8UC4);
    passA.download(result);
    return result;
}

void ColourStage::release()
{
    delete devColor;
    delete splitTone;
    delete vignette;
    devColor = nullptr;
    splitTone = nullptr;
    vignette = nullptr;
    colourIn = ESFbo();
    lumaIn = ESFbo();
    passA = ESFbo();
    passB = ESFbo();
}
