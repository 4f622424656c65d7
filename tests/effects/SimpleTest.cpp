/*
 * Renders noise pictures and flat colour blocks through the effect on the engine thread, and
 * compares the results with rebuilt images, a resized copy or HSL arithmetic done here in double.
 * SimpleRun creates the processor, feeds it and deletes it, all on that thread. The processor
 * keeps the last full image it was given, so a test loads one first and can then pass an empty
 * full image to render it again at another brightness. Expected pictures are mostly passed through
 * ESTImage too, so that its conversion losses fall on both sides of a comparison.
 */
#include "EngineTask.h"
#include "Simple.h"
#include "SimpleProc.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {

// The same seed gives the same picture. Fill and blur also touch the fourth channel, so opaque
// alpha is put in last.
cv::Mat noiseRGBA(int w, int h, unsigned seed)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(5, 5), 0);
    cv::Mat alpha(m.size(), CV_8UC1, cv::Scalar(255));
    cv::insertChannel(alpha, m, 3);
    return m;
}

// A processor that lives and dies on the engine thread.
struct SimpleRun
{
    Simple effect;
    SimpleProc *proc = nullptr;

    SimpleRun()
    {
        qRegisterMetaType<ESTImage>();
        EXPECT_TRUE(runOnEngine([this] { proc = static_cast<SimpleProc *>(effect.createProc()); }));
    }
    // This body runs before the members are destroyed, so the processor is deleted while the
    // effect still exists.
    ~SimpleRun()
    {
        runOnEngine([this] { delete proc; });
    }
    ESTImage update(const ESTImage &full, const ESTImage &in, QVariant brightness)
    {
        ESTImage out;
        QVariantMap params;
        // An invalid QVariant leaves the key out altogether, which is a different case from
        // passing 0.0.
        if (brightness.isValid())
            params.insert("brightness", brightness);
        // The task writes to locals by reference, so update() relies on runOnEngine returning only
        // after the task has run. An empty full image skips procFullInput and leaves the one
        // loaded earlier in use.
        EXPECT_TRUE(runOnEngine([&] {
            if (!full.isEmpty())
                proc->procFullInput(full);
            out = proc->updateOutput(full, in, ESTImage(), params);
        }));
        return out;
    }
};

} // namespace

TEST(Simple, Defaults)
{
    Simple effect;
    EXPECT_EQ(effect.params(), QVariantMap({{"brightness", 0}}));
    // QVariant compares numbers across types, so 0.0 would pass the check above; the stored type
    // needs its own check.
    EXPECT_EQ(effect.params().value("brightness").userType(), QMetaType::Int);
}

TEST(Simple, BrightnessMovesLightness)
{
    SimpleRun run;
    const ESTImage full(noiseRGBA(64, 48, 1), 1, QPoint());
    const ESTImage same = run.update(full, full, QVariant());
    ASSERT_FALSE(same.isEmpty());
    const ESTImage rebuilt(full.toRGBA(), 1, QPoint());
    EXPECT_LE(cv::norm(same.fullY(), rebuilt.fullY(), cv::NORM_INF), 3);
    EXPECT_LE(cv::norm(same.halfRGBA(), rebuilt.halfRGBA(), cv::NORM_INF), 3);

    struct Case { double b; uchar level; };
    // Adding 1 or -1 to any lightness clamps it to 1 or 0, where chroma vanishes, so the noise
    // must turn pure white or pure black.
    for (const Case c : {Case{1.0, 255}, Case{-1.0, 0}}) {
        const ESTImage out = run.update(ESTImage(), full, c.b);
        std::vector<cv::Mat> ch;
        cv::split(out.halfRGBA(), ch);
        EXPECT_EQ(cv::countNonZero(out.fullY() != c.level), 0) << c.b;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cv::countNonZero(ch[k] != c.level), 0) << c.b;
        EXPECT_EQ(cv::countNonZero(ch[3] != 255), 0);
    }
}

TEST(Simple, OutputFollowsTheInputSize)
{
    SimpleRun run;
    const ESTImage full(noiseRGBA(64, 48, 2), 1, QPoint());
    // Different noise from the full image, so output drawn from the input's pixels instead would
    // miss the limit below. Only size, dec and offset are expected to come from it.
    const ESTImage half(noiseRGBA(32, 24, 3), 2, QPoint(8, 6));
    const ESTImage out = run.update(full, half, 0.0);
    EXPECT_EQ(out.size(), QSize(32, 24));
    EXPECT_EQ(out.dec(), 2);
    EXPECT_EQ(out.offset(), QPoint(8, 6));
    // The whole processed image, not the region of the input.
    cv::Mat expect;
    cv::resize(full.toRGBA(), expect, cv::Size(32, 24), 0, 0, cv::INTER_LINEAR);
    EXPECT_LE(cv::norm(out.fullY(), ESTImage(expect, 1, QPoint()).fullY(), cv::NORM_INF), 4);

    const ESTImage bigger(noiseRGBA(80, 30, 4), 1, QPoint());
    EXPECT_EQ(run.update(bigger, bigger, 0.0).size(), QSize(80, 30));
}

TEST(Simple, NothingBeforeAFullInput)
{
    SimpleRun run;
    const ESTImage in(noiseRGBA(16, 16, 5), 1, QPoint());
    EXPECT_TRUE(run.update(ESTImage(), in, 0.5).isEmpty());
    // Starts as true so that the false checked below can only come from procFullInput.
    bool prepared = true;
    EXPECT_TRUE(runOnEngine([&] { prepared = run.proc->procFullInput(ESTImage()); }));
    EXPECT_FALSE(prepared);
    // Loads a full image, so the empty result below is due to the empty input alone.
    run.update(in, in, 0.0);
    EXPECT_TRUE(run.update(ESTImage(), ESTImage(), 0.5).isEmpty());
}

namespace {

// HSL by the textbook formulas in double: the reference for the shader.
cv::Vec3d rgbToHsl(cv::Vec3d c)
{
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    const double l = (mx + mn) / 2, d = mx - mn;
    // Greys, black and white leave here; black and white would otherwise divide by zero in the
    // saturation as well.
    if (d == 0)
        return {0, 0, l};
    const double s = d / (1 - std::abs(2 * l - 1));
    // Adding 6 before fmod keeps hues below red positive: magenta (1, 0, 1) gives -1 + 6 = 5, so
    // 5/6.
    double h = mx == c[0] ? std::fmod((c[1] - c[2]) / d + 6, 6) : mx == c[1] ? (c[2] - c[0]) / d + 2 : (c[0] - c[1]) / d + 4;
    return {h / 6, s, l};
}

// The inverse of rgbToHsl. Magenta (5/6, 1, 0.5) gives c = 1, hp = 5, x = 1 and m = 0, which is
// (1, 0, 1) again.
cv::Vec3d hslToRgb(cv::Vec3d hsl)
{
    const double c = (1 - std::abs(2 * hsl[2] - 1)) * hsl[1];
    const double hp = hsl[0] * 6, x = c * (1 - std::abs(std::fmod(hp, 2) - 1));
    cv::Vec3d rgb;
    if (hp < 1) rgb = {c, x, 0};
    else if (hp < 2) rgb = {x, c, 0};
    else if (hp < 3) rgb = {0, c, x};
    else if (hp < 4) rgb = {0, x, c};
    else if (hp < 5) rgb = {x, 0, c};
    else rgb = {c, 0, x};
    const double m = hsl[2] - c / 2;
    return rgb + cv::Vec3d(m, m, m);
}

// Red at +0.25 goes from lightness 0.5 to 0.75, so c and m are both 0.5 and the result is (255,
// 128, 128) after rounding.
cv::Vec3b referenceSimple(cv::Vec3b in, double brightness)
{
    cv::Vec3d hsl = rgbToHsl(cv::Vec3d(in[0], in[1], in[2]) / 255.0);
    hsl[2] = std::clamp(hsl[2] + brightness, 0.0, 1.0);
    const cv::Vec3d out = hslToRgb(hsl) * 255.0;
    return {cv::saturate_cast<uchar>(out[0]), cv::saturate_cast<uchar>(out[1]), cv::saturate_cast<uchar>(out[2])};
}

} // namespace

// Each colour fills an 8 x 8 block; the shader's result at the block's centre against the textbook
// HSL lightness change of the colour the shader received.
TEST(Simple, LightnessTableAgainstTheHslReference)
{
    const std::vector<cv::Vec3b> colours = {
        {255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {40, 40, 40}, {230, 230, 230},
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
        {0, 128, 255}, {200, 30, 90}, {90, 200, 30}, {250, 240, 10}, {20, 10, 60}};
    const int b = 8;
    cv::Mat rgba(b, int(colours.size()) * b, CV_8UC4);
    for (size_t i = 0; i < colours.size(); ++i)
        rgba(cv::Rect(int(i) * b, 0, b, b)).setTo(cv::Scalar(colours[i][0], colours[i][1], colours[i][2], 255));
    const ESTImage full(rgba, 1, QPoint());
    const cv::Mat seen = full.toRGBA(); // what the shader is given
    SimpleRun run;
    ASSERT_FALSE(run.update(full, full, 0.0).isEmpty());
    for (const double brightness : {0.0, 0.5, -0.5, 0.25}) {
        // The reference colours go through the same image representation as the shader's result.
        cv::Mat wantRGBA = seen.clone();
        for (int y = 0; y < seen.rows; ++y)
            for (int x = 0; x < seen.cols; ++x) {
                const cv::Vec4b in = seen.at<cv::Vec4b>(y, x);
                const cv::Vec3b w = referenceSimple(cv::Vec3b(in[0], in[1], in[2]), brightness);
                wantRGBA.at<cv::Vec4b>(y, x) = cv::Vec4b(w[0], w[1], w[2], 255);
            }
        const cv::Mat want = ESTImage(wantRGBA, 1, QPoint()).halfRGBA();
        const cv::Mat out = run.update(ESTImage(), full, brightness).halfRGBA();
        ASSERT_EQ(out.size(), want.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            // A block is 4 x 4 in the half-size plane. Block 3 covers columns 12 to 15 and is read
            // at (14, 2), away from its neighbours' colours.
            const cv::Point at(int(i) * b / 2 + b / 4, b / 4);
            const cv::Vec4b got = out.at<cv::Vec4b>(at), ref = want.at<cv::Vec4b>(at);
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(std::abs(int(got[k]) - int(ref[k])), 1)
                    << "colour " << cv::Vec3i(colours[i]) << " brightness " << brightness << " got " << cv::Vec4i(got)
                    << " want " << cv::Vec4i(ref);
        }
    }
    // Every pixel of a photo-like picture is kept at 0.
    const ESTImage noise(noiseRGBA(64, 48, 9), 1, QPoint());
    const ESTImage same = run.update(noise, noise, 0.0);
    const ESTImage kept(noise.toRGBA(), 1, QPoint());
    EXPECT_LE(cv::norm(same.halfRGBA(), kept.halfRGBA(), cv::NORM_INF), 1);
    EXPECT_LE(cv::norm(same.fullY(), kept.fullY(), cv::NORM_INF), 1);
}
