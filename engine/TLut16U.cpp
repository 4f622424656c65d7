/*
 * Turns slider values into five spline knots, samples the spline at 64 points and fills all 65536
 * entries by straight lines between the samples; the base class's map then applies the table.
 * setToneCurve has to run before apply, because a new table is all zeros and would turn the image
 * black.
 */
#include "TLut16U.h"

#include "MCSpline.h"

#include <cmath>

TLut16U::TLut16U(float a, float b, int c, float d) : TLut1D(CV_16U, CV_16U, 65536), p0(a), p1(b), p2(c), p3(d) {}

TLut16U::~TLut16U() = default;

void TLut16U::setToneCurve(float shadows, float midtones, float highlights, float contrast)
{
    // Each end knot moves along one axis only, depending on the slider's sign: shadows 0.5 gives
    // the point (0.05, 0.2), which lifts dark tones, while -0.5 gives (0.2, 0.05), which deepens
    // them.
    const float p1x = shadows >= 0.f ? 0.05f : 0.05f - 0.3f * shadows;
    const float p1y = shadows >= 0.f ? 0.05f + 0.3f * shadows : 0.05f;
    const float p3x = highlights >= 0.f ? 1.f - 0.3f * highlights - 0.05f : 0.95f;
    const float p3y = highlights >= 0.f ? 0.95f : 1.f - 0.3f * -highlights - 0.05f;
    const float p2x = (p1x + p3x) * 0.5f;
    const float p2y = midtones > 0.f ? 0.5f + midtones * (p3y - 0.5f) : 0.5f + midtones * (0.5f - p1y);

    MCSpline spline(5);
    spline.setPoint(0, -0.1f, -0.1f);
    spline.setPoint(1, p1x, p1y);
    spline.setPoint(2, p2x, p2y);
    spline.setPoint(3, p3x, p3y);
    spline.setPoint(4, 1.1f, 1.1f);
    spline.computeTangents();

    int X[65], Y[65];
    for (int i = 0; i < 64; ++i) {
        const float x = float(i) / 63.f;
        X[i] = int(x * 65535.5f);
        const float y = ((spline.evaluate(x) - 0.5f) * contrast + 0.5f) * 65535.5f;
        // The clamp keeps the float-to-int cast defined, and the difference of two neighbouring
        // samples, at most 2e9, still fits an int.
        Y[i] = int(std::fmin(std::fmax(y, -1e9f), 1e9f));
    }
    // The extra sample lies above 65535, so at v = 65535, where k reaches 63, k + 1 is still valid
    // and the slope is 0 over a nonzero width.
    X[64] = 70000;
    Y[64] = Y[63];

    ushort *t = static_cast<ushort *>(tableData());
    int k = 0;
    for (int v = 0; v < 65536; ++v) {
        while (k < 63 && v >= X[k + 1])
            ++k;
        while (k > 0 && v < X[k])
            --k;
        const float slope = float(Y[k + 1] - Y[k]) / float(X[k + 1] - X[k]);
        t[v] = cv::saturate_cast<ushort>(cvRound(slope * float(v - X[k]) + float(Y[k])));
    }
}

void TLut16U::apply(cv::Mat &image) const
{
    map(image, image);
}
