// Parameter tables and the scalar maths of Develop, Lucidel and HSLadjust (no GL).
#include "Develop.h"
#include "DevelopProc.h"
#include "GLDevColor.h"
#include "HSLAdjustFilter.h"
#include "HSLadjust.h"
#include "Lucidel.h"
#include "LucidelProc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Equal sizes plus every expected key being present prove that both key sets match, so a surplus
// default fails as well as a missing one. The ASSERT leaves only this helper, so the calling test
// goes on with its next effect. The last check needs a freshly built effect, whose current values
// still equal its defaults.
static void expectTable(Zeleffect &effect, const char *module, const QVariantMap &expected)
{
    EXPECT_EQ(effect.module(), QString::fromLatin1(module));
    const QVariantMap defaults = effect.defaultParams();
    EXPECT_EQ(defaults.size(), expected.size());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        ASSERT_TRUE(defaults.contains(it.key())) << it.key().toStdString();
        // The type is compared apart from the value because QVariant equality converts between
        // numeric types: an int 0 and a double 0.0 can compare equal, though the tables must keep
        // them distinct.
        EXPECT_EQ(defaults[it.key()].userType(), it.value().userType()) << it.key().toStdString();
        EXPECT_EQ(defaults[it.key()], it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(effect.params(), defaults);
}

TEST(ToneParams, DefaultTables)
{
    // Develop and HSLadjust hold int zeros while Lucidel holds doubles, so the literals 0 and 0.0
    // below are part of what is checked.
    QVariantMap develop;
    for (const char *k : {"brightness", "contrast", "shadow", "highlight", "dynamic", "details", "fade", "saturation",
                          "vibrance", "temperature", "tint", "hlHue", "hlSat", "sdHue", "sdSat", "hsMidp", "vtAmount",
                          "vtMidp", "vtRound", "vtFeather"})
        develop.insert(k, 0);
    Develop d;
    expectTable(d, "Develop", develop);

    QVariantMap lucidel;
    for (const char *k : {"lucidel.low", "lucidel.medium", "lucidel.high", "lucidel.sharpness", "exposure.brightness",
                          "exposure.shadow", "exposure.highlight", "color.saturation", "color.temperature",
                          "color.vibrance", "color.tint", "splittone.highlighthue", "splittone.highlightsat",
                          "splittone.shadowhue", "splittone.shadowsat", "splittone.balance", "vignette.amount",
                          "vignette.roundness", "grain.grain"})
        lucidel.insert(k, 0.0);
    // These two are the only Lucidel defaults that are not zero; they are added after the loop, so
    // the size comparison counts them too.
    lucidel.insert("vignette.size", 0.5);
    lucidel.insert("vignette.transit", 0.5);
    Lucidel l;
    expectTable(l, "Lucidel", lucidel);

    QVariantMap hsl;
    // Three prefixes times nine bands give 27 keys, from hueRed to lumAll.
    for (const char *p : {"hue", "sat", "lum"})
        for (const char *b : {"Red", "Orange", "Yellow", "Green", "Aquas", "Blue", "Purple", "Magenta", "All"})
            hsl.insert(QString(p) + b, 0);
    HSLadjust h;
    expectTable(h, "HSLadjust", hsl);
}

TEST(ToneParams, DevelopGains)
{
    // The first two columns are inputs, the other three the expected gains. The last row shows
    // that the two controls multiply in the detail gain: 3 from details times 2.875 from dynamic
    // gives 8.625, while local and contrast depend on dynamic alone. A negative dynamic lowers
    // local but leaves detail and contrast at 1.
    struct Row
    {
        float dynamic, details, local, detail, contrast;
    } rows[] = {
        {0, 0, 1, 1, 1},
        {1, 0, 2.5f, 2.875f, 0.625f},
        {-1, 0, 0.15f, 1, 1},
        {0, -1, 1, 0.25f, 1},
        {0, 1, 1, 3, 1},
        {1, 1, 2.5f, 3 * 2.875f, 0.625f},
    };
    for (const Row &r : rows) {
        const DevelopProc::Gains g = DevelopProc::gains(r.dynamic, r.details, 0.2f);
        EXPECT_NEAR(g.local, r.local, 1e-6) << r.dynamic << " " << r.details;
        // The tolerance is wider here because neighbouring floats near 8.625 are already about
        // 1e-6 apart.
        EXPECT_NEAR(g.detail, r.detail, 1e-5) << r.dynamic << " " << r.details;
        EXPECT_NEAR(g.contrast, r.contrast, 1e-6) << r.dynamic << " " << r.details;
    }
    // Very strong local contrast: the curve contrast stops at 0.
    EXPECT_EQ(DevelopProc::gains(4, 0, 0.2f).contrast, 0.0f);
}

TEST(ToneParams, DecimationTable)
{
    // The radii follow 4 / dec in integer division, so dec 3 and 4 both give 1. The eps values
    // follow 0.001 / sqrt(dec), for example 0.001 / 1.414 = 0.000707 for dec 2.
    const int radius[] = {4, 2, 1, 1};
    const float eps[] = {0.001f, 0.000707f, 0.000577f, 0.0005f};
    for (int dec = 1; dec <= 4; ++dec) {
        EXPECT_EQ(DevelopProc::guidedRadius(dec), radius[dec - 1]) << dec;
        EXPECT_NEAR(DevelopProc::guidedEps(dec), eps[dec - 1], 1e-6) << dec;
    }
}

TEST(ToneParams, TemperatureTargets)
{
    // In mired (1e6 / kelvin) neutral is 200, the low end 245 and the high end 56. The two halves
    // of the slider are therefore unequal: 45 mired one way and 144 the other.
    EXPECT_NEAR(GLDevColor::targetKelvin(-1), 1e6 / 245, 0.5); // about 4082 K
    EXPECT_NEAR(GLDevColor::targetKelvin(0), 5000, 1e-3);
    EXPECT_NEAR(GLDevColor::targetKelvin(1), 1e6 / 56, 1.0); // about 17857 K
    // Values from presets or host strings are limited to the slider range before use.
    EXPECT_EQ(GLDevColor::targetKelvin(1.2f), GLDevColor::targetKelvin(1));
    EXPECT_EQ(GLDevColor::targetKelvin(-7), GLDevColor::targetKelvin(-1));
    // NaN fails every ordered comparison, so limiting the range does not by itself settle it; it
    // has to come out as the neutral 5000 K. Infinity is ordered and ends at the upper limit.
    EXPECT_EQ(GLDevColor::targetKelvin(std::numeric_limits<float>::quiet_NaN()), 5000.0f);
    EXPECT_EQ(GLDevColor::targetKelvin(std::numeric_limits<float>::infinity()), GLDevColor::targetKelvin(1));
}

TEST(ToneParams, MatrixInverse)
{
    // Non-symmetric: the inverse must come back the right way round.
    const float v[9] = {2, 1, 0, 0, 1, 3, 1, 0, 1};
    // QMatrix3x3 reads the array row by row, so the first row is 2, 1, 0. The determinant is 2 * 1
    // - 1 * (0 - 3) = 5, so an inverse exists.
    const QMatrix3x3 m(v);
    const QMatrix3x3 inv = GLDevColor::inverse(m);
    const QMatrix3x3 id = m * inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(id(r, c), r == c ? 1.0f : 0.0f, 1e-6) << r << c;
    // The second row is twice the first, so the determinant is 0. The result must be exactly the
    // zero matrix, not infinities or NaN from a division by zero.
    const float s[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    const QMatrix3x3 zero = GLDevColor::inverse(QMatrix3x3(s));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(zero(r, c), 0.0f);
}

TEST(ToneParams, LucidelGains)
{
    const float t[3] = {0.08f, 0.16f, 0.24f};
    struct Row
    {
        // The first line holds the four inputs and the second the expected gains, in the order
        // detail, low, medium, high, normaliser. Raising one band lowers the normaliser, for low =
        // 1 to 0.336 / 0.616 = 0.545, but cutting all three bands to 0 leaves it at 1.
        float sharp, low, medium, high;
        float s, d, f, e, k;
    } rows[] = {
        {0, 0, 0, 0, 1, 1, 1, 1, 1},
        {0, 1, 0, 0, 1, 8, 1, 1, 0.336f / 0.616f},
        {0, 0, 1, 0, 1, 1, 5, 1, 0.336f / 0.528f},
        {0, 0, 0, 1, 1, 1, 1, 3, 0.336f / 0.432f},
        {0, -1, -1, -1, 1, 0, 0, 0, 1},
        {-1, 0, 0, 0, 0.2f, 1, 1, 1, 1},
        {1, 0, 0, 0, 4, 1, 1, 1, 1},
    };
    for (const Row &r : rows) {
        const LucidelProc::Gains g = LucidelProc::gains(r.sharp, r.low, r.medium, r.high, t);
        EXPECT_NEAR(g.detail, r.s, 1e-6);
        EXPECT_NEAR(g.low, r.d, 1e-6);
        EXPECT_NEAR(g.medium, r.f, 1e-6);
        EXPECT_NEAR(g.high, r.e, 1e-6);
        EXPECT_NEAR(g.normaliser, r.k, 1e-6) << r.low << r.medium << r.high;
    }
}

TEST(ToneParams, BandDifference16)
{
    const cv::Mat x = (cv::Mat_<ushort>(1, 5) << 1000, 65535, 0, 3, 2);
    const cv::Mat y = (cv::Mat_<ushort>(1, 5) << 1000, 0, 65535, 0, 3);
    // The expected values follow floor((x - y) / 2) + 32768, which fits the whole signed range
    // into 16 bits: 65535 - 0 gives 32767 + 32768 = 65535, and 2 - 3 gives -1 + 32768 = 32767.
    const cv::Mat d = bandDifference16(x, y);
    ASSERT_EQ(d.type(), CV_16UC1);
    // equal, max, min, odd difference rounded down, -1 rounded towards minus infinity
    const ushort expected[] = {32768, 65535, 0, 32769, 32767};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.at<ushort>(0, i), expected[i]) << i;
}

TEST(ToneParams, HueWeightRows)
{
    const std::vector<uint8_t> w = HSLAdjustFilter::hueWeights(HSLAdjustFilter::hueBands);
    // 8192 bytes are two rows of 1024 texels with four bytes each; the first row carries bands 0
    // to 3, the second bands 4 to 7.
    ASSERT_EQ(w.size(), 8192u);
    const struct
    {
        // Texels 924 and 925 pin an abrupt step: as band 6 falls from 1 to 0, the last byte jumps
        // from 37 to 255.
        int texel;
        uint8_t bytes[8];
    } rows[] = {
        {0, {255, 0, 0, 0, 0, 0, 0, 255}},       {28, {131, 123, 0, 0, 0, 0, 0, 255}},
        {43, {0, 255, 0, 0, 0, 0, 0, 255}},      {114, {0, 83, 171, 0, 0, 0, 0, 255}},
        {131, {0, 0, 254, 0, 0, 0, 0, 255}},     {156, {0, 0, 136, 118, 0, 0, 0, 255}},
        {427, {0, 0, 0, 255, 0, 0, 0, 254}},     {455, {12, 0, 0, 170, 84, 0, 0, 242}},
        {540, {49, 0, 0, 0, 103, 151, 0, 205}},  {569, {62, 0, 0, 0, 0, 255, 0, 192}},
        {654, {99, 0, 0, 0, 0, 102, 152, 155}},  {882, {199, 0, 0, 0, 0, 0, 152, 55}},
        {924, {217, 0, 0, 0, 0, 0, 1, 37}},      {925, {217, 0, 0, 0, 0, 0, 0, 255}},
        {1010, {255, 0, 0, 0, 0, 0, 0, 255}},
    };
    // Bands 4 to 7 start at byte 4096. For texel 540 and band 5 the index is 4096 + 2160 + 1 =
    // 6257, where 151 is expected.
    for (const auto &r : rows)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(w[(b < 4 ? 0 : 4096) + 4 * r.texel + b % 4], r.bytes[b]) << "texel " << r.texel << " band " << b;
}
