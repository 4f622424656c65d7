/*
 * Builds a smooth curve through a fixed number of knots without overshooting between them.
 * setPoint stores knots, computeTangents derives a slope per knot from the segment slopes, and
 * evaluate blends the two knots around x using those slopes. After any knot changes,
 * computeTangents must run again before evaluate, which otherwise uses the old slopes.
 */
#include "MCSpline.h"

#include <algorithm>
#include <cmath>

MCSpline::MCSpline(int count)
    : xs(size_t(std::max(count, 0))), ys(size_t(std::max(count, 0))), secants(size_t(std::max(count - 1, 0))),
      tangents(size_t(std::max(count, 0))), n(std::max(count, 0))
{
}

MCSpline::~MCSpline() = default;

void MCSpline::setPoint(int index, float x, float y)
{
    if (index < 0 || index >= n)
        return;
    xs[size_t(index)] = x;
    ys[size_t(index)] = y;
}

void MCSpline::computeTangents()
{
    if (n < 2)
        return;
    for (int i = 0; i < n - 1; ++i)
        secants[size_t(i)] = (ys[size_t(i + 1)] - ys[size_t(i)]) / (xs[size_t(i + 1)] - xs[size_t(i)]);
    tangents[0] = secants[0];
    for (int i = 1; i < n - 1; ++i)
        tangents[size_t(i)] = (secants[size_t(i - 1)] + secants[size_t(i)]) / 2.f;
    tangents[size_t(n - 1)] = secants[size_t(n - 2)];
    for (int i = 0; i < n - 1; ++i) {
        const float d = secants[size_t(i)];
        // A flat segment needs zero slope at both ends to stay flat; this also avoids dividing by
        // zero below.
        if (d == 0.f) {
            tangents[size_t(i)] = 0.f;
            tangents[size_t(i + 1)] = 0.f;
            continue;
        }
        const float a = tangents[size_t(i)] / d, b = tangents[size_t(i + 1)] / d;
        const float h = a * a + b * b;
        // Limiting (a, b) to a circle of radius 3 keeps the segment monotone. Segment slopes 1 and
        // 9 give an inner tangent of 5, so h = 26 and tau is about 0.588, shrinking the tangents
        // to 0.588 and 2.94.
        if (h > 9.f) {
            const float tau = 3.f / std::sqrt(h);
            tangents[size_t(i)] = tau * a * d;
            tangents[size_t(i + 1)] = tau * b * d;
        }
    }
}

float MCSpline::evaluate(float x) const
{
    if (n == 0)
        return 0.f;
    // A knot hit exactly counts as hi, never lo, so its own value is returned.
    int lo = -1, hi = -1;
    for (int i = 0; i < n; ++i) {
        const float xi = xs[size_t(i)];
        if (xi < x && (lo < 0 || xi > xs[size_t(lo)]))
            lo = i;
        if (xi >= x && (hi < 0 || xi < xs[size_t(hi)]))
            hi = i;
    }
    // Outside the knots: hold the end value.
    if (hi < 0 && lo < 0)
        return ys[0];
    if (hi < 0)
        return ys[size_t(lo)];
    if (lo < 0)
        return ys[size_t(hi)];
    const float xl = xs[size_t(lo)], yl = ys[size_t(lo)], ml = tangents[size_t(lo)];
    const float yu = ys[size_t(hi)], mu = tangents[size_t(hi)];
    const float hw = xs[size_t(hi)] - xl;
    if (hw < 1e-6f)
        return yu;
    const float t = (x - xl) / hw, t2 = t * t, t3 = t2 * t;
    return (2.f * t3 - 3.f * t2 + 1.f) * yl + (t3 - 2.f * t2 + t) * hw * ml + (3.f * t2 - 2.f * t3) * yu +
           (t3 - t2) * hw * mu;
}
