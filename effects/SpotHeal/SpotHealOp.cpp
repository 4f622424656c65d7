/*
 * Turns a stroke, kept as centre-line points and a diameter in full-image pixels, into the box and
 * mask that image code works with. The box from bounds is scaled by area into the pixels of an
 * image decimated by dec, and mask then draws the stroke over such an area. Both must get the same
 * dec, origin and shift, or the drawn stroke will not fit its box.
 */
#include "SpotHealOp.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

QRectF SpotHealOp::bounds(const QPointF &shift) const
{
    if (pts.isEmpty())
        return QRectF();
    double x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
    for (const QPointF &p : pts) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    const double r = diameter * 0.5;
    return QRectF(x0 - r, y0 - r, x1 - x0 + diameter, y1 - y0 + diameter).translated(shift);
}

cv::Rect SpotHealOp::area(int dec, const QPointF &origin, const QPointF &shift, int margin) const
{
    const QRectF b = bounds(shift);
    if (b.isNull())
        return cv::Rect();
    const double s = 1.0 / std::max(1, dec);
    const int x0 = int(std::floor((b.left() - origin.x()) * s)) - margin;
    const int y0 = int(std::floor((b.top() - origin.y()) * s)) - margin;
    const int x1 = int(std::ceil((b.right() - origin.x()) * s)) + margin;
    const int y1 = int(std::ceil((b.bottom() - origin.y()) * s)) + margin;
    // Both end pixels belong to the box, hence the added 1: a box from 10 to 20 at dec 4 gives
    // pixels 2 to 5, width 4.
    return cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

cv::Mat SpotHealOp::mask(const cv::Rect &area, int dec, const QPointF &origin, const QPointF &shift) const
{
    cv::Mat m(area.size(), CV_8UC1, cv::Scalar(0));
    if (pts.isEmpty() || area.empty())
        return m;
    const double s = 1.0 / std::max(1, dec);
    const int fix = 16; // four fractional bits
    const double radius = std::max(0.5, diameter * 0.5 * s);
    const int thickness = std::max(1, int(std::lround(2.0 * radius)));
    auto at = [&](const QPointF &p) {
        return cv::Point(int(std::lround(((p.x() + shift.x() - origin.x()) * s - area.x) * fix)),
                         int(std::lround(((p.y() + shift.y() - origin.y()) * s - area.y) * fix)));
    };
    const int r = int(std::lround(radius * fix));
    cv::Point prev = at(pts[0]);
    cv::circle(m, prev, r, cv::Scalar(255), cv::FILLED, cv::LINE_8, 4);
    for (int i = 1; i < pts.size(); ++i) {
        const cv::Point next = at(pts[i]);
        if (next != prev)
            cv::line(m, prev, next, cv::Scalar(255), thickness, cv::LINE_8, 4);
        // Discs round the joints; a stroke of one point is just the first disc.
        cv::circle(m, next, r, cv::Scalar(255), cv::FILLED, cv::LINE_8, 4);
        prev = next;
    }
    return m;
}
