// The colour stage, the HSL pass and the three tone processors on the engine thread,
// against scalar references on tiny images.
#include "ColourReference.h"
#include "Develop.h"
#include "DevelopProc.h"
#include "ESFbo.h"
#include "EngineTask.h"
#include "GLDevColor.h"
#include "GLSplitTone.h"
#include "GLVignette.h"
#include "HSLAdjustFilter.h"
#include "HSLadjust.h"
#include "HSLadjustProc.h"
#include "Lucidel.h"
#include "LucidelProc.h"
#include "TImprocServer.h"

#include <QOpenGLFunctions_3_2_Core>
#include <gtest/gtest.h>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {

// Opaque noise for the shader comparisons. A fixed seed repeats the same picture on every run, so
// a failing pixel can be found again.
cv::Mat randomRGBA(int rows, int cols, int seed)
{
    cv::Mat m(rows, cols, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::Mat alpha(rows, cols, CV_8U, cv::Scalar(255));
    // Copies the 255 plane into channel 3 over the random alpha, because maxError expects every
    // output pixel to be opaque.
    cv::mixChannels(std::vector<cv::Mat>{alpha}, std::vector<cv::Mat>{m}, std::vector<int>{0, 3});
    return m;
}

// A small photo-like frame: smooth gradients, a few edges and some texture.
cv::Mat sceneRGBA(int rows, int cols)
{
    cv::Mat m(rows, cols, CV_8UC4);
    cv::RNG rng(7);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float u = float(c) / cols, v = float(r) / rows;
            // A disc of radius 0.2 in relative coordinates (0.2 squared is 0.04), so it becomes an
            // ellipse when the frame is not square. Its rim supplies the hard edges.
            const bool disc = (u - 0.6f) * (u - 0.6f) + (v - 0.4f) * (v - 0.4f) < 0.04f;
            // One noise value from -6 to 6 is shared by the three channels, so the texture shows
            // mainly in the luma, which is what the detail checks measure.
            const int n = rng.uniform(-6, 7);
            m.at<cv::Vec4b>(r, c) = cv::Vec4b(cv::saturate_cast<uchar>(40 + 170 * u + n + (disc ? 50 : 0)),
                                              cv::saturate_cast<uchar>(60 + 120 * v + n - (disc ? 30 : 0)),
                                              cv::saturate_cast<uchar>(150 - 100 * u + n), 255);
        }
    return m;
}

// The reference functions work on floats from 0 to 1, so the bytes are scaled here and alpha is
// dropped.
ref::Vec3 px(const cv::Mat &m, int r, int c)
{
    const cv::Vec4b p = m.at<cv::Vec4b>(r, c);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Largest channel difference in levels between a GL result and a reference, over every pixel.
template <class F>
int maxError(const cv::Mat &out, F reference)
{
    // The reference is rounded to the nearest level but not clamped, so it must stay within 0 to 1
    // itself: 1.02 would count as 260, 5 levels away from a white 255. An output without pixels
    // gives 0, so a size check has to come first where a result may be empty.
    int worst = 0;
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.cols; ++c) {
            const ref::Vec3 e = reference(r, c);
            const cv::Vec4b o = out.at<cv::Vec4b>(r, c);
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(int(o[i]) - int(std::lround(e[i] * 255.0f))));
            EXPECT_EQ(o[3], 255);
        }
    return worst;
}

// One pass of a colour-stage program over an RGBA plane (and a luma plane for the colour pass).
cv::Mat runPass(GLProg &prog, const cv::Mat &rgba, const cv::Mat &luma = cv::Mat())
{
    // Needs the GL context, so callers run it inside onEngine. The third argument is 1 for the
    // RGBA buffers and 0 for the single-channel luma.
    ESFbo in(rgba.cols, rgba.rows, 1), out(rgba.cols, rgba.rows, 1);
    in.upload(rgba);
    cv::Mat result;
    if (luma.empty()) {
        prog.proc(in, out);
    } else {
        ESFbo y(rgba.cols, rgba.rows, 0);
        y.upload(luma);
        // The order of the list matters: colour first, luma second.
        prog.proc(QList<ESFbo>{in, y}, out);
    }
    // The pixels are copied to main memory while the buffers still exist; they end with this
    // function.
    out.download(result);
    return result;
}

// QMatrix3x3 stores its values by column, so copying its raw data would transpose it. Reading
// through (row, column) gives row order: i = 5 is row 1, column 2.
ref::Mat3 toRef(const QMatrix3x3 &m)
{
    ref::Mat3 r;
    for (int i = 0; i < 9; ++i)
        r[i] = m(i / 3, i % 3);
    return r;
}

// Fixture for the tests that need OpenGL. The body of a test builds its inputs on the test thread,
// hands the GL work to onEngine and compares the downloaded planes afterwards.
class ToneGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt can carry a custom type through a queued signal only once the type is registered.
        qRegisterMetaType<ESTImage>("ESTImage");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
        // engine.
        ASSERT_TRUE(engineRunning()) << "no engine (OpenGL) on this display";
    }
    // The lambdas capture locals by reference and the tests read them straight afterwards, so this
    // relies on runOnEngine returning only when fn has finished. A failed ASSERT inside fn leaves
    // just the lambda, and one in this helper leaves just the helper; the calling test carries on.
    void onEngine(std::function<void()> fn) { ASSERT_TRUE(runOnEngine(std::move(fn))); }
};

} // namespace

TEST_F(ToneGL, DevColorPassMatchesReference)
{
    const cv::Mat rgba = randomRGBA(9, 13, 1);
    const cv::Mat luma = lumaFromRGBA(rgba);
    cv::Mat brighter;
    // Adds 25 levels, stopping at 255. This luma no longer agrees with the picture's own, so the
    // pass has to scale the colours to reach it.
    luma.convertTo(brighter, CV_8U, 1.0, 25);
    struct Case
    {
        float vibrance, saturation, temperature, tint;
        bool brighter;
    } cases[] = {
        {0, 0, 0, 0, false}, {0, -1, 0, 0, false}, {0, 1, 0, 0, false},    {1, 0, 0, 0, false},
        {-1, 0, 0, 0, true}, {0, 0, -1, 0, false}, {0.3f, 0.4f, 1, -1, true}, {0, 0, 0.5f, 1, false},
    };
    for (const Case &k : cases) {
        cv::Mat out;
        ref::DevColor p;
        onEngine([&] {
            GLDevColor prog;
            prog.setColour(k.vibrance, k.saturation, k.temperature, k.tint, 3.0f / 255.0f);
            // The reference takes the values that setColour derived, not the sliders. This test
            // therefore judges the shader alone; the derivation itself is checked in
            // DevColorFields.
            p.m = toRef(prog.adaptionM);
            p.saturation = prog.saturation;
            p.lineart = prog.lineart;
            p.sgamma = prog.sgamma;
            p.noiseT = prog.noiseT;
            out = runPass(prog, rgba, k.brighter ? brighter : luma);
        });
        const cv::Mat &y = k.brighter ? brighter : luma;
        // Two levels are allowed per channel, for rounding and for float differences between the
        // GPU and the scalar code.
        EXPECT_LE(maxError(out, [&](int r, int c) { return ref::devColor(px(rgba, r, c), y.at<uchar>(r, c) / 255.0f, p); }), 2)
            << k.vibrance << " " << k.saturation << " " << k.temperature << " " << k.tint;
    }
}

TEST_F(ToneGL, DevColorFields)
{
    onEngine([&] {
        GLDevColor prog;
        prog.setColour(0, 0, 0, 0, 3.0f / 255.0f);
        // Neutral temperature and tint must give the identity matrix, but only to within 1e-3,
        // because it comes out of float arithmetic.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(prog.adaptionM(r, c), r == c ? 1.0f : 0.0f, 1e-3) << r << c;
        EXPECT_FLOAT_EQ(prog.lineart, 0.4f);
        EXPECT_FLOAT_EQ(prog.sgamma, 1.0f);
        EXPECT_FLOAT_EQ(prog.saturation, 1.0f);
        prog.setColour(1, -1, 0, 0, 0.01f);
        // The vibrance slider sets a gamma that falls as the slider rises: -1 gives 3, 0 gives 1
        // and 1 gives 0.05.
        EXPECT_FLOAT_EQ(prog.sgamma, 0.05f);
        EXPECT_FLOAT_EQ(prog.saturation, 0.0f);
        EXPECT_FLOAT_EQ(prog.noiseT, 0.01f);
        prog.setColour(-1, 1, 0, 0, 0);
        EXPECT_FLOAT_EQ(prog.sgamma, 3.0f);
        // Saturation is a factor with uneven ends: slider -1 gives 0, 0 gives 1 and 1 gives 4.
        EXPECT_FLOAT_EQ(prog.saturation, 4.0f);

        // Out-of-range temperature and tint (presets, host strings) are limited, never thrown.
        QMatrix3x3 atOne;
        prog.setColour(0, 0, 1, -1, 0);
        atOne = prog.adaptionM;
        EXPECT_NO_THROW(prog.setColour(0, 0, 1.2f, -9, 0));
        // An exact comparison is possible because 1.2 and -9 are limited to 1 and -1 first, so the
        // same arithmetic runs on the same numbers.
        EXPECT_EQ(prog.adaptionM, atOne);
        EXPECT_NO_THROW(prog.setColour(0, 0, -1.5f, 0, 0));
    });
}

TEST_F(ToneGL, AdaptationMatrixOrientation)
{
    // A pure channel rotation: out = (g, b, r). Uploaded transposed it would give (b, r, g).
    cv::Mat rgba(1, 3, CV_8UC4);
    rgba.at<cv::Vec4b>(0, 0) = cv::Vec4b(200, 40, 10, 255);
    rgba.at<cv::Vec4b>(0, 1) = cv::Vec4b(30, 220, 90, 255);
    rgba.at<cv::Vec4b>(0, 2) = cv::Vec4b(60, 20, 250, 255);
    const cv::Mat luma = lumaFromRGBA(rgba);
    cv::Mat out;
    onEngine([&] {
        GLDevColor prog;
        // Called first to bring the other fields to their neutral values; the matrix it computes
        // is then replaced, so the order must stay.
        prog.setColour(0, 0, 0, 0, 3.0f / 255.0f);
        // The QMatrix3x3 constructor reads these values by row: row 0 picks green, row 1 blue and
        // row 2 red.
        const float rot[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        prog.adaptionM = QMatrix3x3(rot);
        out = runPass(prog, rgba, luma);
    });
    // Only the matrix is set. The remaining members keep the reference's defaults, which therefore
    // have to agree with the neutral setColour call above.
    ref::DevColor p;
    p.m = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    EXPECT_LE(maxError(out, [&](int r, int c) { return ref::devColor(px(rgba, r, c), luma.at<uchar>(r, c) / 255.0f, p); }), 2);
    // The gain (luma/own luma) is about 1 here, so the channels come out rotated.
    const cv::Vec4b first = out.at<cv::Vec4b>(0, 0);
    // Before the gain, (200, 40, 10) becomes (40, 10, 200), so blue ends above red. A matrix that
    // was ignored would leave red far above blue.
    EXPECT_GT(first[2], first[0]);
}

TEST_F(ToneGL, SplitTonePassMatchesReference)
{
    const cv::Mat rgba = randomRGBA(11, 7, 2);
    struct Case
    {
        // The cases take both strengths at 0, the highlights alone, the shadows alone, and then
        // both together with the balance at either end.
        float hlHue, hlSat, sdHue, sdSat, balance;
    } cases[] = {{0.1f, 0, 0.6f, 0, 0}, {0.1f, 1, 0.6f, 0, 0},    {0.1f, 0, 0.6f, 1, 0},
                 {0.05f, 0.7f, 0.55f, 0.5f, 1}, {0.9f, 0.4f, 0.3f, 0.8f, -1}};
    for (const Case &k : cases) {
        cv::Mat out;
        onEngine([&] {
            GLSplitTone prog;
            prog.highlightHue = k.hlHue;
            prog.highlightStrength = k.hlSat;
            prog.shadowHue = k.sdHue;
            prog.shadowStrength = k.sdSat;
            prog.balance = k.balance;
            out = runPass(prog, rgba);
        });
        EXPECT_LE(maxError(out, [&](int r, int c) { return ref::splitTone(px(rgba, r, c), k.hlHue, k.hlSat, k.sdHue, k.sdSat, k.balance); }), 1)
            << k.hlSat << " " << k.sdSat << " " << k.balance;
        // With both strengths at 0 the pass must return its input bit for bit, alpha included,
        // whatever the hues are; the tolerance of 1 above does not apply.
        if (k.hlSat == 0 && k.sdSat == 0) {
            EXPECT_EQ(cv::norm(out, rgba, cv::NORM_INF), 0);
        }
    }
}

TEST_F(ToneGL, VignettePassMatchesReference)
{
    // Both sides are odd, so one pixel lies exactly in the centre: column 10 is at 10.5 / 21 = 0.5
    // and row 7 at 7.5 / 15 = 0.5.
    const cv::Mat rgba = randomRGBA(15, 21, 3);
    struct Case
    {
        float amount, mid, round, feather;
    } cases[] = {{0, 0.5f, 0, 0.5f}, {-1, 0, 0, 0}, {1, 0.5f, 0, 0.5f}, {-0.6f, 0.3f, -1, 1}, {0.8f, 0.8f, 1, 0.2f}};
    for (const Case &k : cases) {
        cv::Mat out;
        onEngine([&] {
            GLVignette prog;
            prog.amount = k.amount;
            prog.midpoint = k.mid;
            prog.roundness = k.round;
            prog.feather = k.feather;
            out = runPass(prog, rgba);
        });
        EXPECT_LE(maxError(out, [&](int r, int c) {
                      // The half is added because a fragment is shaded at its pixel's centre.
                      // Without it the reference would be shifted by half a pixel.
                      return ref::vignette(px(rgba, r, c), (c + 0.5f) / rgba.cols, (r + 0.5f) / rgba.rows, k.amount, k.mid,
                                           k.round, k.feather);
                  }),
                  2)
            << k.amount << " " << k.mid << " " << k.round << " " << k.feather;
        if (k.amount == 0) {
            EXPECT_EQ(cv::norm(out, rgba, cv::NORM_INF), 0);
        }
        if (k.amount == -1) {
            // The centre keeps its colour; the middles of the edges go black.
            EXPECT_EQ(out.at<cv::Vec4b>(7, 10), rgba.at<cv::Vec4b>(7, 10));
            const cv::Vec4b edge = out.at<cv::Vec4b>(7, 0);
            // The limit is 30 and not 0 because the first column's centre is at 0.5 / 21, about
            // 0.024, a little inside the edge.
            EXPECT_LE(std::max({edge[0], edge[1], edge[2]}), 30);
        }
    }
}

namespace {

// An HSLadjust processor run on the engine thread: prepare, then one pass per parameter map.
struct HslRun
{
    // One plane per parameter map, in the order of the maps.
    std::vector<cv::Mat> outputs;
    // The bytes of both weight textures, one after the other. It stays empty if the OpenGL 3.2
    // functions are not available, and the comparison is then skipped.
    std::vector<uint8_t> textures;
};

HslRun runHsl(const cv::Mat &rgba, const std::vector<QVariantMap> &paramSets)
{
    HslRun run;
    // Declared outside the lambda so that it outlives the processor, which is given its address.
    HSLadjust effect;
    // Pairs the colour plane with a luma plane of twice its width and height. The luma is plain
    // black, as these tests look at the colour output alone.
    const ESTImage input(rgba, cv::Mat(rgba.rows * 2, rgba.cols * 2, CV_8U, cv::Scalar(0)), 1, QPoint());
    EXPECT_TRUE(runOnEngine([&] {
        HSLadjustProc proc(&effect);
        EXPECT_TRUE(cv::Mat(proc.outputHRGBA(rgba, 1, QVariantMap())).empty()); // nothing prepared yet
        EXPECT_FALSE(proc.procInputs(ESTImage(), ESTImage()));
        // A failure here leaves only the lambda, with no outputs stored, which is why callers
        // check the number of outputs before indexing.
        ASSERT_TRUE(proc.procInputs(input, ESTImage()));
        // One processor serves the whole list, so anything left over from an earlier map would
        // show up as a difference in a later result.
        for (const QVariantMap &p : paramSets)
            run.outputs.push_back(proc.outputHRGBA(rgba, 1, p));
        QOpenGLFunctions_3_2_Core *gl32 = TImprocServer::glFunctions32();
        if (gl32) {
            // Room for two textures of 4096 bytes, that is 1024 RGBA texels apiece. glGetTexImage
            // writes a whole level, so this must match the texture size. The reading happens while
            // proc, and with it the filter, is still alive.
            run.textures.resize(8192);
            for (int i = 0; i < 2; ++i) {
                gl32->glBindTexture(GL_TEXTURE_2D, proc.filter()->weightTexture(i));
                gl32->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, run.textures.data() + 4096 * i);
            }
            gl32->glBindTexture(GL_TEXTURE_2D, 0);
        }
    }));
    return run;
}

QVariantMap hslParams(std::initializer_list<std::pair<const char *, double>> values)
{
    // Starting from the defaults leaves every key that is not named at its default, so an empty
    // list means the default settings.
    QVariantMap m = HSLadjust().defaultParams();
    for (const auto &v : values)
        m.insert(v.first, v.second);
    return m;
}

} // namespace

TEST_F(ToneGL, HslPassMatchesReference)
{
    const cv::Mat rgba = randomRGBA(16, 16, 4);
    const std::vector<QVariantMap> sets = {
        hslParams({}),
        hslParams({{"hueRed", 1}, {"satGreen", -0.7}, {"lumBlue", 0.6}}),
        hslParams({{"hueAll", -0.5}, {"satAll", 0.8}, {"lumAll", -0.4}, {"hueAquas", 0.9}, {"lumAquas", -1}}),
        hslParams({{"satPurple", 1}, {"lumYellow", 1}, {"hueMagenta", -1}, {"satOrange", -1}}),
    };
    const HslRun run = runHsl(rgba, sets);
    ASSERT_EQ(run.outputs.size(), sets.size());
    const std::vector<uint8_t> weights = HSLAdjustFilter::hueWeights(HSLAdjustFilter::hueBands);
    if (!run.textures.empty()) {
        // Once the uploaded bytes are shown to equal the computed table, the reference below can
        // use that table in place of the textures.
        EXPECT_TRUE(run.textures == weights);
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        // Slider values in the units of the reference: hue in turns, where a full slider is 0.125
        // or 45 degrees, saturation unchanged, and lightness times 0.85. lumBlue 0.6 becomes 0.51.
        float rows[8][3], all[3];
        for (int b = 0; b < 8; ++b) {
            // The band name completes the parameter key, as in "hue" + "Red". The row number must
            // follow the band order of the weight table.
            const QString n = HSLadjust::bandNames[b];
            rows[b][0] = sets[i].value("hue" + n).toFloat() * 0.125f;
            rows[b][1] = sets[i].value("sat" + n).toFloat();
            rows[b][2] = sets[i].value("lum" + n).toFloat() * 0.85f;
        }
        all[0] = sets[i].value("hueAll").toFloat() * 0.125f;
        all[1] = sets[i].value("satAll").toFloat();
        all[2] = sets[i].value("lumAll").toFloat() * 0.85f;
        const cv::Mat &out = run.outputs[i];
        // Must come before maxError, which finds no difference in an empty plane.
        ASSERT_EQ(out.size(), rgba.size());
        EXPECT_LE(maxError(out, [&](int r, int c) { return ref::hslAdjust(px(rgba, r, c), weights, rows, all); }), 2) << i;
    }
}

TEST_F(ToneGL, HslBandCases)
{
    // red, green, grey, dark grey
    cv::Mat rgba(1, 4, CV_8UC4);
    rgba.at<cv::Vec4b>(0, 0) = cv::Vec4b(255, 0, 0, 255);
    rgba.at<cv::Vec4b>(0, 1) = cv::Vec4b(0, 255, 0, 255);
    rgba.at<cv::Vec4b>(0, 2) = cv::Vec4b(128, 128, 128, 255);
    rgba.at<cv::Vec4b>(0, 3) = cv::Vec4b(60, 60, 60, 255);
    // The checks below pick results by position: 0 and 1 turn the hue, 2 removes saturation, 3 and
    // 4 move the overall lightness, and 5 raises overall saturation together with the red band's
    // lightness.
    const HslRun run = runHsl(rgba, {hslParams({{"hueRed", 1}}), hslParams({{"hueMagenta", 1}}),
                                     hslParams({{"satMagenta", -1}}), hslParams({{"lumAll", 1}}),
                                     hslParams({{"lumAll", -1}}), hslParams({{"satAll", 1}, {"lumRed", 1}})});
    ASSERT_EQ(run.outputs.size(), 6u);
    // Allows one level per channel for rounding.
    auto near = [](const cv::Vec4b &got, int r, int g, int b) {
        return std::abs(got[0] - r) <= 1 && std::abs(got[1] - g) <= 1 && std::abs(got[2] - b) <= 1;
    };
    // Red turned by 45 degrees to orange, by its own slider or by magenta's (red lies on its plateau).
    for (int i = 0; i < 2; ++i) {
        // At hue 45 degrees green stands at 45/60 of full: 0.75 * 255 = 191.25, hence 191.
        const cv::Vec4b o = run.outputs[i].at<cv::Vec4b>(0, 0);
        EXPECT_TRUE(near(o, 255, 191, 0)) << i << ": " << int(o[0]) << " " << int(o[1]) << " " << int(o[2]);
    }
    // Green with magenta saturation -1 turns grey; grey stays grey whatever the saturation.
    const cv::Vec4b green = run.outputs[2].at<cv::Vec4b>(0, 1);
    EXPECT_TRUE(green[0] == green[1] && green[1] == green[2]) << int(green[0]) << " " << int(green[1]) << " " << int(green[2]);
    // Pure green has HSL lightness 0.5, so without saturation it lands on 127.5, which may round
    // either way.
    EXPECT_NEAR(green[1], 128, 1);
    const cv::Vec4b grey = run.outputs[5].at<cv::Vec4b>(0, 2);
    EXPECT_TRUE(near(grey, 128, 128, 128));
    EXPECT_TRUE(near(run.outputs[5].at<cv::Vec4b>(0, 3), 60, 60, 60));
    // lumAll 1: L' = 0.32 L + 0.68; -1: L' = 0.32 L (band lightness never moves grey).
    const int up = int(std::lround((0.32f * 60 / 255.0f + 0.68f) * 255)), down = int(std::lround(0.32f * 60));
    // For grey 60 the sum is 19.2 + 173.4 = 192.6, so up is 193, while down is 19.
    EXPECT_TRUE(near(run.outputs[3].at<cv::Vec4b>(0, 3), up, up, up));
    EXPECT_TRUE(near(run.outputs[4].at<cv::Vec4b>(0, 3), down, down, down));
}

namespace {

// Share of pixels whose colour channels all lie within tol levels of b's.
double shareWithin(const cv::Mat &a, const cv::Mat &b, int tol)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    std::vector<cv::Mat> ch;
    cv::split(d, ch);
    // Takes the worst colour channel per pixel and leaves out alpha. Differences of (1, 3, 0)
    // count as 3, so that pixel fails a tolerance of 2.
    const cv::Mat worst = cv::max(cv::max(ch[0], ch[1]), ch[2]);
    // The comparison yields a mask of 255 and 0, so counting its non-zero entries counts the
    // pixels within tolerance.
    return double(cv::countNonZero(worst <= tol)) / double(worst.total());
}

float lumaMean(const cv::Mat &rgba)
{
    // On the 0 to 255 scale, so the margins in the tests are plain levels.
    return float(cv::mean(lumaFromRGBA(rgba))[0]);
}

// Local contrast of an RGBA plane: mean absolute Laplacian of its luma.
double texture(const cv::Mat &rgba)
{
    cv::Mat lap;
    // A float result keeps the negative responses, which 8 bits would cut to 0 before the absolute
    // value is taken.
    cv::Laplacian(lumaFromRGBA(rgba), lap, CV_32F);
    return cv::mean(cv::abs(lap))[0];
}

template <class Proc>
std::vector<cv::Mat> runTone(Zeleffect &effect, const ESTImage &input, const std::vector<QVariantMap> &sets)
{
    std::vector<cv::Mat> outs;
    EXPECT_TRUE(runOnEngine([&] {
        // The processor is built, used and destroyed on the engine thread. It has to give an empty
        // plane before it has an input, and to refuse an empty input, before the real one is
        // prepared. The sets then run in order on that single processor, so later results also
        // pass through whatever it keeps between calls.
        Proc proc(&effect);
        EXPECT_TRUE(proc.outputHRGBA(input.halfRGBA(), input.dec(), sets.front()).empty());
        EXPECT_FALSE(proc.procInputs(ESTImage(), ESTImage()));
        ASSERT_TRUE(proc.procInputs(input, ESTImage()));
        for (const QVariantMap &p : sets)
            outs.push_back(proc.outputHRGBA(input.halfRGBA(), input.dec(), p));
    }));
    return outs;
}

// The map is taken by value, so the caller's base map stays as it was and can serve for the next
// variant. Inserting replaces the value of an existing key.
QVariantMap with(QVariantMap m, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    for (const auto &v : values)
        m.insert(v.first, v.second);
    return m;
}

} // namespace

TEST_F(ToneGL, DevelopProcessor)
{
    const ESTImage input(sceneRGBA(96, 128), 1, QPoint());
    Develop effect;
    const QVariantMap zero = effect.defaultParams();
    // The results are read by index below, so a new set belongs at the end. The tint "-3" is a
    // string on purpose: values may arrive as text and must still be converted and limited.
    const std::vector<cv::Mat> outs = runTone<DevelopProc>(
        effect, input,
        {zero, with(zero, {{"contrast", 0.7}, {"fade", -0.4}}), with(zero, {{"details", 1.0}}),
         with(zero, {{"dynamic", -1.0}, {"details", -1.0}}), with(zero, {{"brightness", 0.6}}),
         with(zero, {{"temperature", 1.0}, {"tint", -1.0}}), with(zero, {{"temperature", 5.0}, {"tint", "-3"}}),
         with(zero, {{"saturation", -1.0}})});
    ASSERT_EQ(outs.size(), 8u);
    const cv::Mat half = input.halfRGBA();
    for (const cv::Mat &o : outs)
        ASSERT_EQ(o.size(), half.size());
    // All parameters 0: the input within 2 levels.
    // All parameters 0: the input within 2 levels. The luma the pass puts back is the reduced full-resolution
    // luma, which was truncated per pixel, so a few bright channels of dark pixels may miss by one more.
    EXPECT_LE(cv::norm(outs[0], half, cv::NORM_INF), 3);
    EXPECT_GE(shareWithin(outs[0], half, 2), 0.995);
    // Keys that no pass reads change nothing.
    EXPECT_EQ(cv::norm(outs[1], outs[0], cv::NORM_INF), 0);
    // More detail, less contrast, brighter midtones.
    EXPECT_GT(texture(outs[2]), 1.2 * texture(outs[0]));
    EXPECT_LT(texture(outs[3]), 0.8 * texture(outs[0]));
    EXPECT_GT(lumaMean(outs[4]), lumaMean(outs[0]) + 10);
    // A preset's out-of-range temperature and tint act as the slider ends.
    EXPECT_EQ(cv::norm(outs[6], outs[5], cv::NORM_INF), 0);
    // Saturation -1: grey.
    std::vector<cv::Mat> ch;
    cv::split(outs[7], ch);
    EXPECT_LE(cv::norm(ch[0], ch[1], cv::NORM_INF), 1);
    EXPECT_LE(cv::norm(ch[1], ch[2], cv::NORM_INF), 1);
}

TEST_F(ToneGL, DevelopRebuildsTexturesForNewSize)
{
    Develop effect;
    // The colour planes have half the width and height: 80 x 64 gives 40 x 32, and 36 x 40 gives
    // 18 x 20. The second image also changes dec, which the output call must repeat.
    const ESTImage a(sceneRGBA(64, 80), 1, QPoint()), b(sceneRGBA(40, 36), 2, QPoint());
    onEngine([&] {
        DevelopProc proc(&effect);
        ASSERT_TRUE(proc.procInputs(a, ESTImage()));
        // Kept only to compare addresses: a new input size replaces the textures, while the shader
        // program stays the same object. The pointer is not used after releaseCache.
        const GLDevColor *program = proc.colourStage().devColor;
        EXPECT_EQ(proc.colourStage().colourIn.size(), QSize(40, 32));
        ASSERT_TRUE(proc.procInputs(b, ESTImage()));
        EXPECT_EQ(proc.colourStage().colourIn.size(), QSize(18, 20));
        EXPECT_EQ(proc.colourStage().lumaIn.size(), QSize(18, 20));
        EXPECT_EQ(proc.colourStage().devColor, program);
        EXPECT_EQ(proc.detail().size(), cv::Size(18, 20));
        EXPECT_EQ(proc.outputHRGBA(b.halfRGBA(), 2, effect.defaultParams()).size(), cv::Size(18, 20));
        EXPECT_TRUE(proc.releaseCache());
        EXPECT_EQ(proc.colourStage().devColor, nullptr);
        // Once the cache is released the processor has nothing prepared, so it answers with an
        // empty plane, as it does before its first input.
        EXPECT_TRUE(proc.outputHRGBA(b.halfRGBA(), 2, effect.defaultParams()).empty());
    });
}

TEST_F(ToneGL, LucidelProcessor)
{
    const ESTImage input(sceneRGBA(96, 128), 1, QPoint());
    Lucidel effect;
    const QVariantMap defaults = effect.defaultParams();
    // Read by index below: 0 is the default result that the others are measured against, and 5 and
    // 6 are the pair that must match.
    const std::vector<cv::Mat> outs = runTone<LucidelProc>(
        effect, input,
        {defaults, with(defaults, {{"grain.grain", 0.8}}), with(defaults, {{"lucidel.low", 1.0}, {"lucidel.sharpness", 1.0}}),
         with(defaults, {{"lucidel.low", -1.0}, {"lucidel.medium", -1.0}, {"lucidel.high", -1.0}, {"lucidel.sharpness", -1.0}}),
         with(defaults, {{"exposure.shadow", 1.0}}), with(defaults, {{"color.temperature", -1.0}}),
         with(defaults, {{"color.temperature", -1.2}}), with(defaults, {{"vignette.amount", -1.0}})});
    ASSERT_EQ(outs.size(), 8u);
    const cv::Mat half = input.halfRGBA();
    // Defaults: the input up to rounding (the recomposed luma is up to one level brighter).
    EXPECT_LE(cv::norm(outs[0], half, cv::NORM_INF), 3);
    EXPECT_GE(shareWithin(outs[0], half, 2), 0.995);
    EXPECT_LE(std::fabs(lumaMean(outs[0]) - lumaMean(half)), 1.0f);
    // Grain is not read by this processor's passes, so changing it must leave the plane identical.
    EXPECT_EQ(cv::norm(outs[1], outs[0], cv::NORM_INF), 0);
    EXPECT_GT(texture(outs[2]), 1.3 * texture(outs[0]));
    EXPECT_LT(texture(outs[3]), 0.7 * texture(outs[0]));
    EXPECT_GT(lumaMean(outs[4]), lumaMean(outs[0]) + 5);
    EXPECT_EQ(cv::norm(outs[6], outs[5], cv::NORM_INF), 0);
    // Vignette -1 at size 0.5, transit 0.5: corners dark, centre unchanged.
    EXPECT_LT(lumaMean(outs[7](cv::Rect(0, 0, 6, 6))), 0.3f * lumaMean(outs[0](cv::Rect(0, 0, 6, 6))));
    // The plane is 48 rows by 64 columns, which puts its centre at row 24, column 32.
    EXPECT_EQ(outs[7].at<cv::Vec4b>(24, 32), outs[0].at<cv::Vec4b>(24, 32));
}

TEST_F(ToneGL, EffectsThroughTheEngine)
{
    // Each effect, created as QML would, answers a request with a full-size result of its input.
    const ESTImage input(sceneRGBA(60, 90), 2, QPoint(4, 6));
    Develop develop;
    Lucidel lucidel;
    HSLadjust hsl;
    for (Zeleffect *effect : std::initializer_list<Zeleffect *>{&develop, &lucidel, &hsl}) {
        ESTImage result;
        bool done = false;
        // Connected before the request is made, so the answer cannot be missed. The tag picks out
        // this request, and done is set after the image is stored, since the wait ends on it.
        QObject::connect(effect, &Zeleffect::proced, [&](const QString &tag, const ESTImage &im) {
            if (tag == "t") {
                result = im;
                done = true;
            }
        });
        effect->setInput(input);
        effect->proc("t");
        // The result is delivered through the signal, so the test has to wait for it before
        // reading any of its properties.
        ASSERT_TRUE(waitUntil([&] { return done; })) << effect->module().toStdString();
        EXPECT_EQ(result.size(), input.size()) << effect->module().toStdString();
        EXPECT_EQ(result.dec(), 2);
        EXPECT_EQ(result.offset(), QPoint(4, 6));
        // The sum of absolute differences divided by width * height * 4 is the mean error per
        // channel, at most 1.5 levels at default settings.
        EXPECT_LE(cv::norm(result.toRGBA(), input.toRGBA(), cv::NORM_L1) / double(input.size().width() * input.size().height() * 4),
                  1.5)
            << effect->module().toStdString();
    }
}

// One key changed alone: the colour-stage steps before the first one that reads it keep their
// outputs, and the result is the one a fresh processor makes; going back gives the first result.
TEST_F(ToneGL, StageReuseMatchesAFreshRun)
{
    const ESTImage input(sceneRGBA(96, 128), 1, QPoint());
    Develop develop;
    Lucidel lucidel;
    // The starting values are not neutral, so the later steps have visible work to do and an
    // outdated intermediate plane would change the result.
    const QVariantMap developBefore = with(develop.defaultParams(), {{"dynamic", 0.3}, {"saturation", 0.2}, {"hlSat", 0.3},
                                                               {"vtAmount", -0.4}});
    const QVariantMap lucidelBefore = with(lucidel.defaultParams(), {{"lucidel.medium", 0.3}, {"color.saturation", 0.2},
                                                               {"splittone.highlightsat", 0.3}, {"vignette.amount", -0.4}});
    struct Case
    {
        bool develop;
        const char *key;
        double value;
        // The step expected to run first after the key changes, which is the earliest one that
        // reads it. StepCount stands past the last step: no step reads the key and none is run
        // again.
        int firstStep;
    };
    const Case cases[] = {
        {true, "brightness", 0.4, ColourStage::Luma},        {true, "details", 0.5, ColourStage::Luma},
        {true, "saturation", 0.6, ColourStage::Colour},      {true, "temperature", -0.5, ColourStage::Colour},
        {true, "hlSat", 0.6, ColourStage::SplitTone},        {true, "hsMidp", 0.3, ColourStage::SplitTone},
        {true, "vtAmount", -0.7, ColourStage::Vignette},     {true, "vtFeather", 0.5, ColourStage::Vignette},
        {true, "contrast", 0.5, ColourStage::StepCount},     {false, "exposure.brightness", 0.3, ColourStage::Luma},
        {false, "lucidel.low", 0.5, ColourStage::Luma},      {false, "color.vibrance", 0.5, ColourStage::Colour},
        {false, "splittone.shadowsat", 0.5, ColourStage::SplitTone},
        {false, "vignette.amount", -0.6, ColourStage::Vignette}, {false, "vignette.transit", 0.3, ColourStage::Vignette},
    };
    // Compares the colour and the full-size luma exactly. The emptiness and size tests come first
    // because cv::norm throws on planes of different sizes.
    auto same = [](const ESTImage &a, const ESTImage &b) {
        return !a.isEmpty() && a.size() == b.size() && cv::norm(a.toRGBA(), b.toRGBA(), cv::NORM_INF) == 0 &&
               cv::norm(a.fullY(), b.fullY(), cv::NORM_INF) == 0;
    };
    onEngine([&] {
        for (const Case &c : cases) {
            Zeleffect &effect = c.develop ? static_cast<Zeleffect &>(develop) : lucidel;
            const QVariantMap &before = c.develop ? developBefore : lucidelBefore;
            QVariantMap after = before;
            after.insert(QLatin1String(c.key), c.value);
            auto makeProc = [&]() -> std::unique_ptr<TImProcHalfIn> {
                if (c.develop)
                    return std::make_unique<DevelopProc>(&effect);
                return std::make_unique<LucidelProc>(&effect);
            };
            // The casts are valid because makeProc picks the class from the same flag. The
            // accessor is reached through the concrete classes, hence the two branches.
            auto stageOf = [&](TImProcHalfIn &p) -> const ColourStage & {
                return c.develop ? static_cast<DevelopProc &>(p).colourStage()
                                 : static_cast<LucidelProc &>(p).colourStage();
            };
            std::unique_ptr<TImProcHalfIn> p = makeProc();
            ASSERT_TRUE(p->procInputs(input, ESTImage()));
            const ESTImage first = p->updateOutput(ESTImage(), input, ESTImage(), before);
            // A processor without earlier results has to start from the luma, whatever the
            // parameters are.
            EXPECT_EQ(stageOf(*p).lastFirstStep(), ColourStage::Luma);
            const ESTImage reused = p->updateOutput(ESTImage(), input, ESTImage(), after);
            EXPECT_EQ(stageOf(*p).lastFirstStep(), c.firstStep) << c.key;
            // A second processor that has seen nothing but the changed map supplies the expected
            // result, so any plane wrongly kept by p shows as a difference.
            std::unique_ptr<TImProcHalfIn> q = makeProc();
            ASSERT_TRUE(q->procInputs(input, ESTImage()));
            EXPECT_TRUE(same(reused, q->updateOutput(ESTImage(), input, ESTImage(), after))) << c.key;
            // Going back to the earlier map must also rerun what the changed key touched; keeping
            // the outputs of the changed run would fail here.
            EXPECT_TRUE(same(p->updateOutput(ESTImage(), input, ESTImage(), before), first)) << c.key;
            // A new input starts from the luma again.
            ASSERT_TRUE(p->procInputs(input, ESTImage()));
            p->updateOutput(ESTImage(), input, ESTImage(), before);
            EXPECT_EQ(stageOf(*p).lastFirstStep(), ColourStage::Luma) << c.key;
        }
    });
}
