/*
 * Checks the arithmetic behind the flow effect on the CPU, without a GL context. Inputs go
 * straight into static functions, and the results are compared with constants or with a formula
 * written out in the test. The tests share no state and can run in any order. The GL tests rely on
 * some of the same functions, such as flowSigma and hslCoefficients, so a failure here can explain
 * one there.
 */
#include "FlowRules.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(FlowRules, WorkPlan)
{
    using FR = FlowRules;
    struct Row
    {
        QSize full, in;
        int inDec;
        bool highRes;
        int maxTex;
        FR::Source source;
        QSize size;
        int dec, halvings;
        float U;
    };
    // The last column is the full height divided by dec and by 1024, also for a region: row four
    // gives 3000 / 4 / 1024 = 0.7324. Odd widths round up, 2049 to 1025. halvings counts only the
    // steps forced by the GL limit: 12000 is 6000 in the half plane, then 3000 after one more.
    const Row rows[] = {
        {{5000, 3000}, {5000, 3000}, 1, false, 16384, FR::HalfPlane, {2500, 1500}, 2, 0, 1.4648438f},
        {{2048, 1536}, {2048, 1536}, 1, false, 16384, FR::FullPlane, {2048, 1536}, 1, 0, 1.5f},
        {{2049, 1536}, {2049, 1536}, 1, false, 16384, FR::HalfPlane, {1025, 768}, 2, 0, 0.75f},
        {{4000, 3000}, {800, 600}, 4, false, 16384, FR::RegionPlane, {800, 600}, 4, 0, 0.7324219f},
        {{4000, 3000}, {4000, 3000}, 1, true, 16384, FR::FullPlane, {4000, 3000}, 1, 0, 2.9296875f},
        {{5000, 3000}, {5000, 3000}, 1, true, 16384, FR::HalfPlane, {2500, 1500}, 2, 0, 1.4648438f},
        // Too large for the GL: halved until it fits, the scale follows.
        {{12000, 9000}, {12000, 9000}, 1, true, 4096, FR::HalfPlane, {3000, 2250}, 4, 1, 2.1972656f},
        {{9000, 5000}, {9000, 5000}, 1, false, 2000, FR::HalfPlane, {1125, 625}, 8, 2, 0.6103516f},
        {{20000, 600}, {9000, 300}, 1, false, 4096, FR::RegionPlane, {2250, 75}, 4, 2, 0.1464844f},
        {{0, 0}, {640, 480}, 2, false, 16384, FR::RegionPlane, {640, 480}, 2, 0, 0.0f},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.full.width() << "x" << r.full.height() << " in " << r.in.width());
        const FR::WorkPlan p = FR::workPlan(r.full, r.in, r.inDec, r.highRes, r.maxTex);
        EXPECT_EQ(p.source, r.source);
        EXPECT_EQ(p.size, r.size);
        EXPECT_EQ(p.dec, r.dec);
        EXPECT_EQ(p.halvings, r.halvings);
        EXPECT_FLOAT_EQ(p.U, r.U);
    }
}

TEST(FlowRules, ScalesAndRadii)
{
    EXPECT_EQ(FlowRules::guidedRadius(0.2f * 1.0f), 7);
    // Zero strength still gives a radius of 1.
    EXPECT_EQ(FlowRules::guidedRadius(0.2f * 0.0f), 1);
    EXPECT_EQ(FlowRules::guidedRadius(-0.5f * 1.0f), -15);
    EXPECT_FLOAT_EQ(FlowRules::guidedEps(0.3f), 0.0036000102f);
    EXPECT_FLOAT_EQ(FlowRules::flowSigma(1.0f, 1.0f), 41.0f);
    // Capped: growing on from 1 to 41 at scale 1 would give 161 at scale 4, but 120 is expected.
    EXPECT_FLOAT_EQ(FlowRules::flowSigma(1.0f, 4.0f), 120.0f);
    EXPECT_FLOAT_EQ(FlowRules::flowSigma(0.0f, 4.0f), 1.0f);
    EXPECT_FLOAT_EQ(FlowRules::lineWidth(0.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(FlowRules::lineWidth(0.5f, 2.0f), 25.0f);
    EXPECT_EQ(FlowRules::smudgeSteps(0.5f), 38);
    EXPECT_EQ(FlowRules::smudgeSteps(0.0f), 1);

    cv::Mat t;
    // For sigma 41 the divisor is 2 * 41 * 41 = 3362. Index 511 is the centre and holds 0.5
    // instead of exp(0) = 1; index 0 lies 511 steps away, and 511 * 511 = 261121.
    FlowRules::fillGaussTable(t, 41.0f);
    ASSERT_EQ(t.rows, 1023);
    ASSERT_EQ(t.type(), CV_32F);
    EXPECT_FLOAT_EQ(t.at<float>(511), 0.5f);
    EXPECT_FLOAT_EQ(t.at<float>(510), std::exp(-1.0f / 3362.0f));
    EXPECT_FLOAT_EQ(t.at<float>(512), std::exp(-1.0f / 3362.0f));
    EXPECT_FLOAT_EQ(t.at<float>(0), std::exp(-261121.0f / 3362.0f));
}

TEST(FlowRules, DetailBoost)
{
    cv::Mat orig(1, 4, CV_8UC4), base(1, 4, CV_8UC4), out;
    const uchar o[] = {100, 80, 0, 7, 255, 0, 128, 200, 10, 10, 10, 255, 60, 50, 40, 30};
    const uchar b[] = {90, 90, 0, 1, 0, 255, 128, 2, 10, 10, 10, 3, 61, 49, 40, 4};
    std::memcpy(orig.data, o, 16);
    std::memcpy(base.data, b, 16);

    FlowRules::detailBoost(orig, base, 0.0f, out); // k = 1: unchanged
    EXPECT_EQ(0, std::memcmp(out.data, o, 16));

    // The difference, as a fraction of 255, is raised to k: 10 levels become about 87, so 100 over
    // 90 ends at 177. Alpha comes from the original.
    FlowRules::detailBoost(orig, base, 1.0f, out); // k = 1/3: small differences amplified most
    const float m10 = 255.0f * std::pow(10.0f / 255.0f, 1.0f / 3.0f);
    const float m1 = 255.0f * std::pow(1.0f / 255.0f, 1.0f / 3.0f);
    const uchar e1[] = {uchar(std::lrint(90 + m10)), uchar(std::lrint(90 - m10)), 0, 7, 255, 0, 128, 200,
                        10, 10, 10, 255, uchar(std::lrint(61 - m1)), uchar(std::lrint(49 + m1)), 40, 30};
    EXPECT_EQ(0, std::memcmp(out.data, e1, 16));

    FlowRules::detailBoost(orig, base, -0.5f, out); // towards the base, halves to even
    // Midpoints: 127.5 becomes 128, 60.5 becomes 60 and 49.5 becomes 50.
    const uchar e2[] = {95, 85, 0, 7, 128, 128, 128, 200, 10, 10, 10, 255, 60, 50, 40, 30};
    EXPECT_EQ(0, std::memcmp(out.data, e2, 16));
}

TEST(FlowRules, HueWeights)
{
    struct Row
    {
        int band;
        float hue, weight;
    };
    // Band 0 wraps through 360 degrees: 0.25 at 340, 0.75 at 350. Band 6 peaks at 275 and reaches
    // 0 at 20 degrees to either side.
    const Row rows[] = {
        {0, 0.0f, 1.0f},   {0, 350.0f, 0.75f}, {0, 30.0f, 0.0f},  {0, 340.0f, 0.25f}, {0, 9.0f, 1.0f},
        {6, 275.0f, 1.0f}, {6, 265.0f, 0.5f},  {6, 285.0f, 0.5f}, {6, 255.0f, 0.0f},  {6, 295.0f, 0.0f},
        {1, 0.0f, 0.0f},   {7, 0.0f, 0.0f},    {3, 112.5f, 1.0f}, {5, 270.0f, 0.25f},
    };
    for (const Row &r : rows)
        EXPECT_NEAR(FlowRules::hueBandWeight(r.band, r.hue), r.weight, 1e-6) << r.band << " " << r.hue;

    cv::Mat t1, t2;
    FlowRules::buildHueWeightTables(t1, t2);
    ASSERT_EQ(t1.rows, 1024);
    ASSERT_EQ(t1.type(), CV_32FC4);
    EXPECT_EQ(t1.at<cv::Vec4f>(0), cv::Vec4f(1, 0, 0, 0));
    // 640 * 360 / 1024 = 225. The second table holds bands 4 to 7, so its second channel is band
    // 5.
    const int i = 640; // 225 degrees: blue only
    EXPECT_EQ(t2.at<cv::Vec4f>(i), cv::Vec4f(0, 1, 0, 0));
}

TEST(FlowRules, HslCoefficients)
{
    // Rows are bands, columns hue, saturation and lightness. Hue is clamped and squared with its
    // sign kept, so -0.5 gives -0.25; the other two stay linear. Keys not given count as 0.
    const QVariantMap p = {{"hsl.hue.red", -0.5},   {"hsl.sat.red", -0.5},     {"hsl.lum.magenta", 0.3},
                           {"hsl.hue.aqua", 2.0},   {"hsl.sat.all", 0.25},     {"hsl.hue.all", 0.5},
                           {"hsl.lum.green", -0.2}};
    QMatrix4x4 c1, c2;
    QVector4D all;
    FlowRules::hslCoefficients(p, c1, c2, all);
    EXPECT_FLOAT_EQ(c1(0, 0), -0.25f);
    EXPECT_FLOAT_EQ(c1(0, 1), -0.5f);
    EXPECT_FLOAT_EQ(c1(3, 2), -0.2f);
    EXPECT_FLOAT_EQ(c2(3, 2), 0.3f);
    EXPECT_FLOAT_EQ(c2(0, 0), 1.0f); // clamped to 1, squared
    EXPECT_FLOAT_EQ(c1(1, 1), 0.0f);
    EXPECT_EQ(all, QVector4D(0.25f, 0.25f, 0.0f, 0.0f));
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(c1(r, 3), 0.0f);
        EXPECT_EQ(c2(r, 3), 0.0f);
    }
}
