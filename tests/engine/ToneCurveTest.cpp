/*
 * Checks the tone curve from both ends: the 16-bit table that the sliders produce, the monotone
 * spline on its own, and the base class lookup that carries pixels from one depth to another. The
 * slider tests set the curve first and then read the table or apply it to an image. The lookup
 * tests skip the sliders and write table entries by hand, so each expected pixel can be worked out
 * from a few known values.
 */
#include "MCSpline.h"
#include "TLut16U.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Test-only table of any depth pair.
class Lut : public TLut1D
{
public:
    Lut(int in, int out, int size) : TLut1D(in, out, size) {}
    // The tests write the entries themselves through tableData(), so there is nothing to rebuild
    // here.
    void refresh() override {}
};

} // namespace

TEST(ToneCurve, NeutralSlidersGiveTheIdentity)
{
    TLut16U lut(0, 6, 8191, 0.35f);
    lut.setToneCurve(0, 0, 0, 1);
    const ushort *t = lut.table();
    for (int v = 0; v < 65536; ++v)
        ASSERT_NEAR(t[v], v, 1) << v;
    EXPECT_EQ(t[65535], 65535);
    EXPECT_EQ(t[0], 0);

    cv::Mat img(3, 4, CV_16U);
    // The upper bound of randu is exclusive, so 65536 lets the value 65535 occur.
    cv::randu(img, 0, 65536);
    const cv::Mat before = img.clone();
    const uchar *data = img.data;
    lut.apply(img);
    // The same data pointer shows that apply works in place and does not reallocate the pixels.
    EXPECT_EQ(img.data, data);
    EXPECT_LE(cv::norm(img, before, cv::NORM_INF), 1.0);
}

TEST(ToneCurve, SlidersMoveTheKnots)
{
    TLut16U lut(0, 6, 8191, 0.35f);
    lut.setToneCurve(0, 0, 0, 0);
    // With a last argument of 0 the curve is flat at mid level: 0.5 * 65535 = 32767.5, stored as
    // 32767.
    for (int v = 0; v < 65536; v += 111)
        ASSERT_EQ(lut.table()[v], 32767);

    struct Case { float s, m, h, x, y; };
    // Opposite ends of the first and third sliders mirror the point across the diagonal, such as
    // (0.05, 0.35) and (0.35, 0.05). The second slider keeps x at 0.5 and moves only y.
    const Case cases[] = {
        {1, 0, 0, 0.05f, 0.35f}, {-1, 0, 0, 0.35f, 0.05f}, {0, 0, 1, 0.65f, 0.95f}, {0, 0, -1, 0.95f, 0.65f},
        {0, 1, 0, 0.5f, 0.95f},  {0, -1, 0, 0.5f, 0.05f},
    };
    for (const Case &c : cases) {
        lut.setToneCurve(c.s, c.m, c.h, 1);
        // For x = 0.05 this reads entry 3276, which should hold about 0.35 * 65535 = 22937. The
        // tolerance of 0.004 is about 262 levels.
        const int v = int(c.x * 65535.f);
        EXPECT_NEAR(lut.table()[v] / 65535.0, c.y, 0.004) << c.s << " " << c.m << " " << c.h;
    }
    // Brightening ends keep the curve rising.
    lut.setToneCurve(1, 0.5f, 1, 1);
    for (int v = 1; v < 65536; ++v)
        ASSERT_GE(lut.table()[v], lut.table()[v - 1]) << v;
}

TEST(ToneCurve, SplineIsMonotoneAndHeldOutsideItsKnots)
{
    // Steep and nearly flat stretches alternate on purpose: the slopes run 5, 0.2, 0.075, 8 and
    // about 0.14. A plain cubic through such points tends to overshoot, which the rising check
    // below would catch.
    const float xs[] = {0.f, 0.1f, 0.2f, 0.6f, 0.65f, 1.f}, ys[] = {0.f, 0.5f, 0.52f, 0.55f, 0.95f, 1.f};
    MCSpline s(6);
    for (int i = 0; i < 6; ++i)
        s.setPoint(i, xs[i], ys[i]);
    // The tangents depend on the knots, so they are computed after the last setPoint and before
    // the first evaluate.
    s.computeTangents();
    for (int i = 1; i < 6; ++i)
        EXPECT_FLOAT_EQ(s.evaluate(xs[i]), ys[i]);
    float prev = s.evaluate(0.f);
    // Steps of 0.001 put about 50 samples into the narrow interval from 0.6 to 0.65. The slack of
    // 1e-6 allows for float rounding only.
    for (int i = 1; i <= 1000; ++i) {
        const float v = s.evaluate(float(i) / 1000.f);
        ASSERT_GE(v, prev - 1e-6f) << i;
        prev = v;
    }
    EXPECT_EQ(s.evaluate(-3.f), 0.f);
    EXPECT_EQ(s.evaluate(0.f), 0.f);
    EXPECT_EQ(s.evaluate(7.f), 1.f);
}

TEST(ToneCurve, MapBetweenDepths)
{
    Lut f8(CV_32F, CV_8U, 256);
    uchar *t8 = static_cast<uchar *>(f8.tableData());
    // The falling table makes an entry differ from its index, so a result shows which entries were
    // read. Input 0.5 lands at 0.5 * 255 = 127.5, halfway between entries 127 and 128.
    for (int i = 0; i < 256; ++i)
        t8[i] = uchar(255 - i);
    const cv::Mat in = (cv::Mat_<float>(1, 4) << 0.5f, 1.f, 0.f, 2.f);
    cv::Mat out;
    f8.map(in, out);
    EXPECT_EQ(out.type(), CV_8UC1);
    EXPECT_EQ(out.at<uchar>(0, 0), (128 + 127) / 2);  // mean of entries 127 and 128, truncated
    EXPECT_EQ(out.at<uchar>(0, 1), 0);                // entry 255
    EXPECT_EQ(out.at<uchar>(0, 2), 255);
    EXPECT_EQ(out.at<uchar>(0, 3), 0);                // past the table: saturated, not wrapped

    Lut low(CV_16U, CV_8U, 65536);
    // This table holds ushort entries although its output is 8-bit. The result is the low byte of
    // the entry, 0x34; saturation would have given 255.
    static_cast<ushort *>(low.tableData())[300] = 0x1234;
    low.map(cv::Mat(1, 1, CV_16U, cv::Scalar(300)), out);
    EXPECT_EQ(out.at<uchar>(0, 0), 0x34);

    auto thrown = [](const TLut1D &l, const cv::Mat &src) {
        cv::Mat dst;
        try {
            // The table passed in is built before this try block is entered, so a caught text
            // comes from map and not from the constructor, whatever name the text carries.
            l.map(src, dst);
        } catch (const char *text) {
            return std::string(text);
        }
        return std::string();
    };
    const std::string text = "ERROR - TLut1D::TLut1D - type";
    EXPECT_EQ(thrown(Lut(CV_16U, CV_32F, 65536), cv::Mat(2, 2, CV_16U)), text);
    EXPECT_EQ(thrown(Lut(CV_32F, CV_16U, 256), cv::Mat(2, 2, CV_32F)), text);
    EXPECT_EQ(thrown(Lut(CV_16U, CV_16U, 256), cv::Mat(2, 2, CV_16U)), text);  // table too short for 16-bit
    EXPECT_EQ(thrown(Lut(CV_8U, CV_8U, 256), cv::Mat(2, 2, CV_16U)), text);    // source of another depth
    EXPECT_EQ(thrown(Lut(CV_8U, CV_8U, 256), cv::Mat(2, 2, CV_8U)), "");
}
