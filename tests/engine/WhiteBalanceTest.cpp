/*
 * Checks the conversion from a colour temperature to a daylight white point, and the matrix that
 * moves one white point to another with an optional tint. The matrix tests rely on the white point
 * function for their expected values, so the first test ties that function to known
 * chromaticities. Temperatures out of range are reported by throwing a C string, and the tests pin
 * the exact limits. Tint is measured in the uv plane, where it is a step at right angles to the
 * locus.
 */
#include "WhiteBalance.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <string>

namespace {

// Gives the thrown text, or an empty string if the call returns normally. Exceptions of another
// type pass through and fail the test.
std::string thrownText(double T)
{
    try {
        whitePointFromTemp(T);
    } catch (const char *text) {
        return text;
    }
    return std::string();
}

// Converts xy to CIE 1960 uv. For x = 0.3127, y = 0.3291 the divisor is 6.3238, which gives u =
// 0.1978 and v = 0.3122.
cv::Vec2f uv(float x, float y)
{
    const float d = -2.f * x + 12.f * y + 3.f;
    return cv::Vec2f(4.f * x / d, 6.f * y / d);
}

} // namespace

TEST(WhiteBalance, WhitePointsOnTheDaylightLocus)
{
    struct Case { double T; float x, y; };
    const Case cases[] = {{6504, 0.3127f, 0.3291f}, {5000, 0.3457f, 0.3587f}, {5003, 0.3456f, 0.3586f}};
    for (const Case &c : cases) {
        const cv::Vec3f w = whitePointFromTemp(c.T);
        EXPECT_NEAR(w[0], c.x, 2e-4) << c.T;
        EXPECT_NEAR(w[1], c.y, 2e-4) << c.T;
        EXPECT_EQ(w[2], 1.f);
    }
    // 7001 still takes the low-temperature cubic, 7001.5 the high-temperature one.
    auto low = [](double T) { return -4.6070e9 / (T * T * T) + 2.9678e6 / (T * T) + 0.09911e3 / T + 0.244063; };
    auto high = [](double T) { return -2.0064e9 / (T * T * T) + 1.9018e6 / (T * T) + 0.24748e3 / T + 0.237040; };
    EXPECT_FLOAT_EQ(whitePointFromTemp(7001)[0], float(low(7001)));
    EXPECT_FLOAT_EQ(whitePointFromTemp(7001.5)[0], float(high(7001.5)));
    // The two cubics must differ as floats here, or the check above could not tell which one was
    // used.
    EXPECT_NE(float(low(7001.5)), float(high(7001.5)));
}

TEST(WhiteBalance, TemperatureRange)
{
    const std::string text = "whitePointFromTemp: invalid temp";
    // Both limits are inclusive and lie one kelvin outside 4000 to 25000.
    for (double T : {3999.0, 25001.0, 4000.0, 25000.0})
        EXPECT_EQ(thrownText(T), "") << T;
    // Comparisons with NaN are false, so a range test has to be written in a way that refuses NaN
    // as well.
    for (double T : {3998.9, 25001.1, 0.0, -5000.0, 1e9, double(NAN)})
        EXPECT_EQ(thrownText(T), text) << T;

    // The matrix also needs T - 2 and T + 2 on the locus.
    auto matrixThrows = [](float ref, float T) {
        try {
            whiteBalanceMatrix(ref, T, 0.f);
        } catch (const char *) {
            return true;
        }
        return false;
    };
    // 4000 - 2 = 3998 falls below the limit of 3999, while 4001 - 2 = 3999 just fits. At the top
    // 24999 + 2 = 25001 fits and 25000 + 2 does not.
    EXPECT_TRUE(matrixThrows(5000, 4000));
    EXPECT_FALSE(matrixThrows(5000, 4001));
    EXPECT_FALSE(matrixThrows(5000, 24999));
    EXPECT_TRUE(matrixThrows(5000, 25000));
    EXPECT_TRUE(matrixThrows(3998, 6000));
}

TEST(WhiteBalance, MatrixMapsReferenceWhiteToTheTintedWhite)
{
    EXPECT_LE(cv::norm(cv::Mat(whiteBalanceMatrix(5000, 5000, 0)), cv::Mat(cv::Matx33f::eye()), cv::NORM_INF), 1e-5);

    const cv::Vec3f ref = whitePointFromTemp(5000);
    // XYZ of the reference white with Y = 1: X = x / y and Z = (1 - x - y) / y, about 0.964 and
    // 0.824 at 5000.
    const cv::Vec3f refXYZ(ref[0] / ref[1], 1.f, (1.f - ref[0] - ref[1]) / ref[1]);
    struct Case { float T, tint; };
    const Case cases[] = {{6500, 0.f}, {4500, 0.f}, {9000, 0.f}, {6500, 0.01f}, {6500, -0.02f}, {12000, 0.005f}};
    for (const Case &c : cases) {
        const cv::Vec3f dst = whiteBalanceMatrix(5000, c.T, c.tint) * refXYZ;
        // Dividing by the sum returns to chromaticity, so an overall scale of the matrix does not
        // affect the comparison.
        const float sum = dst[0] + dst[1] + dst[2];
        const cv::Vec2f got = uv(dst[0] / sum, dst[1] / sum);
        const cv::Vec3f w = whitePointFromTemp(c.T);
        const cv::Vec2f locus = uv(w[0], w[1]);
        // The tint moves u by exactly the tint, and v perpendicular to the locus.
        EXPECT_NEAR(got[0] - locus[0], c.tint, 2e-5) << c.T << " " << c.tint;
        const cv::Vec3f wp = whitePointFromTemp(c.T + 2), wm = whitePointFromTemp(c.T - 2);
        // The difference over 4 kelvin approximates the direction of the locus at T.
        const cv::Vec2f dir = uv(wp[0], wp[1]) - uv(wm[0], wm[1]);
        const cv::Vec2f step = got - locus;
        // Dividing by the length of dir leaves the part of the step that runs along the locus, in
        // uv units. Zero means the step is perpendicular.
        EXPECT_NEAR(double(dir.dot(step)) / cv::norm(dir), 0.0, 2e-5) << c.T << " " << c.tint;
    }
}
