/*
 * Checks the pixel arithmetic of Blender::proc and, one level up, how BlendProc turns mode names
 * into numbers and when it returns an input without blending. The Blender tests feed plain
 * matrices and compare mostly exact integers, so a change of rounding shows up as well as a change
 * of formula. The BlendProc tests wrap flat colours in ESTImage and also look at identity, dec and
 * offset.
 */
#include "Blend.h"
#include "BlendProc.h"
#include "Blender.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

// Blends a single pixel without a mask and returns its middle channel. Types other than CV_16UC3
// are read back as bytes, so the helper suits 8-bit and 16-bit images.
int blendOne(int mode, int top, int base, float opacity = 1.f, int type = CV_8UC3)
{
    cv::Mat t(1, 1, type, cv::Scalar::all(top)), b(1, 1, type, cv::Scalar::all(base)), out;
    Blender::proc(out, t, b, mode, opacity, cv::Mat(), false);
    return type == CV_16UC3 ? out.at<cv::Vec3w>(0, 0)[1] : out.ptr<uchar>(0)[1];
}

// The dec of 2 and the offset (3, 5) differ from plain defaults, so a result that drops them is
// noticed.
ESTImage flat(int v, int w = 6, int h = 4)
{
    return ESTImage(cv::Mat(h, w, CV_8UC4, cv::Scalar(v, v, v, 255)), 2, QPoint(3, 5));
}

QVariantMap params(const QString &mode, float opacity)
{
    return {{"blendMode", mode}, {"opacity", opacity}};
}

} // namespace

// Fractions are cut off, not rounded: Screen of 128 over 128 is 255 - 127 * 127 / 255 = 191.7 and
// gives 191. Overlay picks its branch by the base and Hard Light by the top, so swapping the two
// images turns one into the other: both pairs give 156 and 188.
TEST(Blender, KernelValues)
{
    struct Case
    {
        int mode, top, base;
        float opacity;
        int expected;
    } cases[] = {
        {Blender::Multiply, 128, 128, 1.f, 64},   {Blender::Screen, 128, 128, 1.f, 191},
        {Blender::Overlay, 200, 100, 1.f, 156},   {Blender::HardLight, 200, 100, 1.f, 188},
        {Blender::Overlay, 100, 200, 1.f, 188},   {Blender::HardLight, 100, 200, 1.f, 156},
        {Blender::SoftLight, 255, 128, 1.f, 191}, {Blender::SoftLight, 0, 128, 1.f, 64},
        {Blender::Multiply, 200, 100, 0.5f, 89},  {Blender::Normal, 200, 100, 0.5f, 150},
        {Blender::Normal, 201, 100, 0.25f, 125},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blendOne(c.mode, c.top, c.base, c.opacity), c.expected) << c.mode << " " << c.top << "/" << c.base;
    // 16 bits per channel: the same formulas at 65535 full scale.
    EXPECT_EQ(blendOne(Blender::Multiply, 32768, 32768, 1.f, CV_16UC3), 16384);
    EXPECT_EQ(blendOne(Blender::Screen, 65535, 0, 1.f, CV_16UC3), 65535);
}

TEST(Blender, LargeImagesGiveThePixelFormulaExactly)
{
    // Large unmasked 8-bit images take a tabulated path; row by row they take the plain one.
    for (int type : {CV_8UC3, CV_8UC4}) {
        cv::Mat top(520, 530, type), base(520, 530, type);
        // The upper bound of randu is exclusive, so 256 lets 255 occur.
        cv::randu(top, 0, 256);
        cv::randu(base, 0, 256);
        // The numbers that BlendProc::modeNumber gives for Normal, Multiply, Screen, Overlay, Soft
        // Light and Hard Light.
        for (int mode : {1, 4, 9, 13, 14, 15}) {
            cv::Mat whole, rows(top.size(), type);
            Blender::proc(whole, top, base, mode, 0.37f, cv::Mat(), false);
            for (int r = 0; r < top.rows; ++r) {
                cv::Mat row;
                Blender::proc(row, top.row(r), base.row(r), mode, 0.37f, cv::Mat(), false);
                row.copyTo(rows.row(r));
            }
            EXPECT_EQ(cv::norm(whole, rows, cv::NORM_INF), 0) << type << " " << mode;
        }
    }
}

TEST(Blender, ModesWithoutKernelFallBackToNormal)
{
    // 26 and 27 are what modeNumber returns for Color and Luminosity. Normal at half opacity gives
    // 200 * 0.5 + 100 * 0.5 = 150.
    for (int mode : {26, 27, 0, 99})
        EXPECT_EQ(blendOne(mode, 200, 100, 0.5f), 150) << mode;
}

TEST(Blender, RgbaIsOpaqueAndMaskWeightsEachPixel)
{
    // Both alphas differ from 255, so an alpha copied or blended from the inputs would fail the
    // test.
    cv::Mat top(1, 3, CV_8UC4, cv::Scalar(200, 200, 200, 10)), base(1, 3, CV_8UC4, cv::Scalar(100, 100, 100, 20));
    const cv::Mat mask = (cv::Mat_<uchar>(1, 3) << 0, 255, 128);
    cv::Mat out;
    Blender::proc(out, top, base, Blender::Normal, 1.f, mask, false);
    EXPECT_EQ(out.at<cv::Vec4b>(0, 0), cv::Vec4b(100, 100, 100, 255));
    EXPECT_EQ(out.at<cv::Vec4b>(0, 1), cv::Vec4b(200, 200, 200, 255));
    // A mask value of 128 weighs the top by 128 / 255, so 100 + 100 * 0.502 = 150.2 becomes 150.
    EXPECT_EQ(out.at<cv::Vec4b>(0, 2)[0], 150);
    // A mask of another size is scaled to the image, never read outside it.
    Blender::proc(out, top, base, Blender::Normal, 1.f, cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)), false);
    EXPECT_EQ(out.at<cv::Vec4b>(0, 2), cv::Vec4b(200, 200, 200, 255));
    Blender::proc(out, top, base, Blender::Normal, 1.f, cv::Mat(2, 6, CV_8UC1, cv::Scalar(0)), true);
    EXPECT_EQ(out.at<cv::Vec4b>(0, 2), cv::Vec4b(100, 100, 100, 255));
}

TEST(Blender, MismatchedInputs)
{
    testing::internal::CaptureStdout();
    cv::Mat top(100, 100, CV_8UC3, cv::Scalar::all(7)), base(99, 100, CV_8UC3), out;
    Blender::proc(out, top, base, Blender::Multiply, 1.f, cv::Mat(), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - Blender::proc - input size inconsistent\n");
    // With sizes that differ by one row nothing is multiplied; the result equals the top image.
    EXPECT_EQ(cv::norm(out, top, cv::NORM_INF), 0);

    cv::Mat f(2, 2, CV_32FC3, cv::Scalar::all(0.5)), fout;
    Blender::proc(fout, f, f, Blender::Normal, 1.f, cv::Mat(), false);
    EXPECT_EQ(fout.type(), CV_32FC3);
    EXPECT_EQ(fout.at<cv::Vec3f>(1, 1), cv::Vec3f(255, 255, 255));
}

TEST(BlendProc, ModeNumbers)
{
    // An unknown spelling and an empty name both end at 1, the number of Normal.
    const std::pair<QString, int> table[] = {{"Normal", 1},  {"Multiply", 4},    {"Screen", 9},
                                             {"Overlay", 13}, {"Soft Light", 14}, {"Hard Light", 15},
                                             {"Luminosity", 27}, {"Color", 26},  {"normal", 1}, {"", 1}};
    for (const auto &e : table)
        EXPECT_EQ(BlendProc::modeNumber(e.first), e.second) << e.first.toStdString();
}

TEST(BlendProc, OpacityShortcutsAndEmptyInputs)
{
    // Declared before the processor that is built on it, so the effect is destroyed after it.
    Blend effect;
    BlendProc proc(&effect);
    const ESTImage top = flat(200), base = flat(100);
    // The limits lie between the neighbouring rows: 0.995 counts as full opacity and 0.99 does
    // not, 0.005 counts as none and 0.01 does not. The full-opacity shortcut needs the exact text
    // "Normal"; "normal" has the same number but is blended.
    struct Case
    {
        QString mode;
        float opacity;
        int result; // 0 the top image itself, 1 the base image itself, 2 a new image
    } cases[] = {{"Normal", 1.f, 0},   {"Normal", 0.995f, 0}, {"Normal", 0.99f, 2}, {"Normal", 0.005f, 1},
                 {"Normal", 0.01f, 2}, {"normal", 1.f, 2},    {"Multiply", 1.f, 2}};
    for (const Case &c : cases) {
        const ESTImage out = proc.updateOutput({}, top, base, params(c.mode, c.opacity));
        SCOPED_TRACE(c.mode.toStdString() + " " + std::to_string(c.opacity));
        EXPECT_EQ(out.sharesWith(top), c.result == 0);
        EXPECT_EQ(out.sharesWith(base), c.result == 1);
        if (c.result == 2) {
            EXPECT_NE(out.uid(), top.uid());
            EXPECT_EQ(out.dec(), 2);
            EXPECT_EQ(out.offset(), QPoint(3, 5));
            EXPECT_EQ(out.size(), top.size());
        }
    }
    // The two sides are not symmetric: without a base the top comes back as it is, while without a
    // top the result is empty.
    EXPECT_TRUE(proc.updateOutput({}, top, {}, params("Multiply", 0.5f)).sharesWith(top));
    EXPECT_TRUE(proc.updateOutput({}, {}, base, params("Multiply", 0.5f)).isEmpty());
    // A mode from a preset without a kernel of its own blends as Normal, not white.
    const ESTImage color = proc.updateOutput({}, top, base, params("Color", 0.5f));
    EXPECT_EQ(color.toRGBA().at<cv::Vec4b>(1, 1), cv::Vec4b(150, 150, 150, 255));
}

TEST(Blend, Defaults)
{
    Blend b;
    EXPECT_EQ(b.module(), "Blend");
    EXPECT_EQ(b.params(), b.defaultParams());
    // The stored type matters as well as the value: a default written as a double would compare
    // equal to 1 and still fail here.
    EXPECT_EQ(int(b.params().value("opacity").type()), int(QMetaType::Float));
    EXPECT_EQ(b.params().value("opacity").toFloat(), 1.f);
    EXPECT_EQ(b.params().value("blendMode").toString(), "Normal");
    EXPECT_FALSE(b.needFullInput());
}
