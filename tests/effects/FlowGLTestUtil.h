#pragma once

#include "ESFbo.h"
#include "GLProg.h"

#include <cmath>
#include <opencv2/core.hpp>
#include <vector>

// Helpers of the flow GL tests: run one program on uploaded planes, and a CPU texture sampler
// with the GL sampling rules of the targets (linear filtering, mirrored repeat).
namespace flowtest {

inline int typeOf(const cv::Mat &m)
{
    return m.type() == CV_8UC4 ? 1 : 3;
}

// Runs prog with the planes as inputs 0, 1, ...; returns the output (RGBA8 or float RGBA).
inline cv::Mat runProg(GLProg &prog, const std::vector<cv::Mat> &inputs, int outType = 1)
{
    QList<ESFbo> fbos;
    for (const cv::Mat &m : inputs) {
        ESFbo f(m.cols, m.rows, typeOf(m));
        f.upload(m);
        fbos.append(f);
    }
    ESFbo out(inputs[0].cols, inputs[0].rows, outType);
    if (!prog.proc(fbos, out))
        return cv::Mat();
    cv::Mat back;
    out.download(back);
    return back;
}

// Normalised float RGBA view of a plane for the references.
inline cv::Mat normalised(const cv::Mat &m)
{
    cv::Mat f;
    m.convertTo(f, CV_32FC4, m.depth() == CV_8U ? 1.0 / 255.0 : 1.0);
    return f;
}

inline int mirror(int i, int n)
{
    const int period = 2 * n;
    int m = i % period;
    if (m < 0)
        m += period;
    return m >= n ? period - 1 - m : m;
}

struct Tex
{
    cv::Mat m; // CV_32FC4
    cv::Vec4f texel(int x, int y) const { return m.at<cv::Vec4f>(mirror(y, m.rows), mirror(x, m.cols)); }
    cv::Vec4f at(float u, float v) const
    {
        const float fx = u * m.cols - 0.5f, fy = v * m.rows - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float ax = fx - x0, ay = fy - y0;
        return texel(x0, y0) * (1 - ax) * (1 - ay) + texel(x0 + 1, y0) * ax * (1 - ay) +
               texel(x0, y0 + 1) * (1 - ax) * ay + texel(x0 + 1, y0 + 1) * ax * ay;
    }
    cv::Vec3f rgb(float u, float v) const
    {
        const cv::Vec4f c = at(u, v);
        return cv::Vec3f(c[0], c[1], c[2]);
    }
};

// Largest difference over RGB between a GL result and a float reference, in 8-bit levels.
inline double levelsOff(const cv::Mat &gl, const cv::Mat &refRGB)
{
    double worst = 0;
    for (int y = 0; y < gl.rows; ++y)
        for (int x = 0; x < gl.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                const double g = gl.depth() == CV_8U ? gl.at<cv::Vec4b>(y, x)[c] : gl.at<cv::Vec4f>(y, x)[c] * 255.0;
                worst = std::max(worst, std::abs(g - double(refRGB.at<cv::Vec3f>(y, x)[c]) * 255.0));
            }
    return worst;
}

inline cv::Mat randomRGBA(int w, int h, int seed)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

} // namespace flowtest
