/*
 * Builds the matrix that adapts colours from the white of a reference temperature to a tinted
 * target white. Temperatures become daylight chromaticities, tint shifts the target across the
 * daylight curve in uv coordinates, and both whites then become XYZ values whose ratios in cone
 * space give the gains.
 */
#include "WhiteBalance.h"

#include <opencv2/core.hpp>

#include <cmath>

namespace {

const cv::Matx33f kBradford(0.8951f, 0.2664f, -0.1614f,
                            -0.7502f, 1.7135f, 0.0367f,
                            0.0389f, -0.0685f, 1.0296f);

cv::Vec3f xyzOfWhite(double x, double y)
{
    // Scales the white to Y = 1, so y must not be 0: (0.3127, 0.3290) becomes about (0.950, 1,
    // 1.089).
    return cv::Vec3f(float(x / y), 1.f, float((1.0 - x - y) / y));
}

} // namespace

cv::Vec3f whitePointFromTemp(double T)
{
    double x;
    if (T >= 3999.0 && T <= 7001.0)
        x = -4.6070e9 / (T * T * T) + 2.9678e6 / (T * T) + 0.09911e3 / T + 0.244063;
    else if (T > 7001.0 && T <= 25001.0)
        x = -2.0064e9 / (T * T * T) + 1.9018e6 / (T * T) + 0.24748e3 / T + 0.237040;
    else
        throw "whitePointFromTemp: invalid temp";
    const double y = -3.0 * x * x + 2.87 * x - 0.275;
    return cv::Vec3f(float(x), float(y), 1.f);
}

cv::Matx33f chromaticAdaptation(const cv::Vec3f &srcXYZ, const cv::Vec3f &dstXYZ, const cv::Matx33f &M)
{
    const cv::Vec3f rs = M * srcXYZ, rd = M * dstXYZ;
    const cv::Matx33f G = cv::Matx33f::diag(cv::Vec3f(rd[0] / rs[0], rd[1] / rs[1], rd[2] / rs[2]));
    // Applied from right to left: into cone space, scaled per channel, and back again.
    return M.inv(cv::DECOMP_LU) * G * M;
}

cv::Matx33f whiteBalanceMatrix(float refTemp, float temp, float tint)
{
    const cv::Vec3f wr = whitePointFromTemp(refTemp);
    const cv::Vec3f src = xyzOfWhite(wr[0], wr[1]);

    const cv::Vec3f w = whitePointFromTemp(temp);
    // The samples 2 K to either side must also be in range, so temp itself has to lie within
    // 4001..24999.
    const cv::Vec3f wp = whitePointFromTemp(temp + 2.f);
    const cv::Vec3f wm = whitePointFromTemp(temp - 2.f);
    auto uv = [](const cv::Vec3f &p) {
        const float d = -2.f * p[0] + 12.f * p[1] + 3.f;
        return cv::Vec2f(4.f * p[0] / d, 6.f * p[1] / d);
    };
    const cv::Vec2f c = uv(w), cp = uv(wp), cm = uv(wm);
    const double theta = std::atan2(double(cp[1] - cm[1]), double(cp[0] - cm[0]));
    // theta is the direction of the curve at temp and k the slope of its perpendicular, so tint is
    // the step along u and tint * k the matching step along v.
    const double k = std::tan(theta + M_PI / 2.0);
    const double u = double(c[0]) + double(tint), v = double(c[1]) + double(tint) * k;
    // Inverts the uv lambda to get back to x and y.
    const double d = 2.0 * u - 8.0 * v + 4.0;
    const double x = 3.0 * u / d, y = 2.0 * v / d;
    return chromaticAdaptation(src, xyzOfWhite(x, y), kBradford);
}
