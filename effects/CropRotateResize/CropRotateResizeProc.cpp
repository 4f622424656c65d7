/*
 * Rotates, scales and crops an image held as a full-resolution luma plane and a half-resolution
 * colour plane. Turns near a quarter are done first by transposing and flipping, which leaves a
 * smaller angle for the interpolating warp. Both planes go through the same turn, angle and scale
 * about the same centre, halved for colour, and must stay in step or the colour shifts against the
 * luma.
 */
#include "CropRotateResizeProc.h"
#include "KvLog.h"

#include <QDebug>
#include <QPointF>
#include <QSize>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {
// Larger crops than this are refused as out of range (the warp and the patch allocate W x H).
constexpr int kMaxCropSide = 65535;

// The rectangle of src, or transparent black where it lies outside src.
cv::Mat cutOrPad(const cv::Mat &src, const cv::Rect &rect)
{
    // A rectangle fully inside returns a view that shares src's pixels; otherwise a new, padded
    // plane is built. For a 100 wide rectangle at x = -10 the copied part starts at column 10 of
    // the result.
    const cv::Rect inside = rect & cv::Rect(0, 0, src.cols, src.rows);
    if (inside == rect)
        return src(rect);
    qCWarning(lcEffects) << "CropRotateResize::updateOutput: colour crop outside the plane, clipped" << rect.x << rect.y
                         << rect.width << rect.height << "plane" << src.cols << src.rows;
    cv::Mat out(rect.height, rect.width, src.type(), cv::Scalar::all(0));
    if (!inside.empty())
        src(inside).copyTo(out(inside - rect.tl()));
    return out;
}
} // namespace

CropRotateResizeProc::CropRotateResizeProc(QObject *effect) : TImProc(effect) {}

ESTImage CropRotateResizeProc::updateOutput(ESTImage full, ESTImage, ESTImage, QVariantMap params)
{
    if (full.isEmpty())
        return ESTImage();

    const cv::Mat P0 = full.fullY();
    const QSize size = params.value("cropSize").toSize();
    int W = size.width();
    int H = size.height();
    // The default size of -1 x -1 ends up here as well, so an unset crop keeps the size of the
    // luma plane.
    if (W <= 0 || H <= 0 || W > kMaxCropSide || H > kMaxCropSide) {
        qCWarning(lcEffects) << "CropRotateResize::updateOutput: crop size out of range" << W << H
                             << "- using the image size";
        W = P0.cols;
        H = P0.rows;
    }
    const float s = params.value("scale").toFloat();
    const float r = params.value("rotate").toFloat();
    // The parameter counts half turns with the opposite sign: 0.5 becomes -90 degrees, which
    // OpenCV turns clockwise.
    float a = float(double(r) * -180.0);
    const QPointF offset = params.value("cropOffset").toPointF();
    const double ox = offset.x();
    const double oy = offset.y();

    if (std::fabs(s - 1.0f) < 0.001f && std::fabs(double(a)) < 0.009999999776482582 && W == P0.cols
        && H == P0.rows && (ox < 1e-6 || oy < 1e-6)) {
        return ESTImage(full.toRGBA(), full.dec(), full.offset());
    }

    const int interp = double(s) < 0.33 ? cv::INTER_AREA : cv::INTER_CUBIC;

    cv::Mat P;
    float cx, cy;
    int flipCode = 0;
    // True when the angle is less than 45 degrees away from a quarter turn either way, so -80
    // counts and 30 does not.
    const bool quarter = std::fabs(std::fabs(a) - 90.0f) < 45.0f || std::fabs(std::fabs(a) - 270.0f) < 45.0f;
    if (quarter) {
        cv::transpose(P0, P);
        // Width and height are exchanged by the transpose, so the horizontal centre now comes from
        // the rows.
        cx = float(P0.rows * 0.5 + oy);
        cy = float(P0.cols * 0.5 - ox);
        // Transpose plus a left-right flip is a clockwise quarter turn, plus a top-bottom flip a
        // counterclockwise one. The angle keeps only the rest: -80 becomes 10.
        if (a < 0) {
            flipCode = 1;
            a += 90.0f;
        } else {
            flipCode = 0;
            a -= 90.0f;
        }
        cv::flip(P, P, flipCode);
    } else {
        P = P0;
        cx = float(P0.cols * 0.5 - ox);
        cy = float(P0.rows * 0.5 - oy);
    }

    qCDebug(lcEffects) << "cropSize:" << W << "," << H << "center" << cx << "," << cy << "scale:" << s << "rotate:" << a
                       << "offset:" << offset;
    qCDebug(lcEffects) << "CropRotateResize::updateOutput: " << cx << "," << cy << "," << W << "," << H;
    qCDebug(lcEffects) << "ROI x0:" << cx - W * 0.5 << " y0:" << cy - H * 0.5 << " x1:" << cx + W * 0.5
                       << " y1:" << cy + H * 0.5;

    // (cx, cy) is measured from pixel edges; OpenCV addresses pixel centres.
    const cv::Point2f lumaCentre(cx - 0.5f, cy - 0.5f);
    const cv::Mat M = cv::getRotationMatrix2D(lumaCentre, a, s);
    cv::Mat warped;
    cv::warpAffine(P, warped, M, P.size(), interp, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat Y;
    // The warp keeps the plane's size, so the crop is cut afterwards around the same centre; -1
    // keeps the pixel type.
    cv::getRectSubPix(warped, cv::Size(W, H), lumaCentre, Y, -1);

    cv::Mat Q = full.halfRGBA();
    const cv::Mat M2 = cv::getRotationMatrix2D(cv::Point2f(cx * 0.5f, cy * 0.5f), a, s);
    if (quarter) {
        // Turned in a buffer of its own, so the flip does not write into the plane obtained from
        // full.
        cv::Mat t;
        cv::transpose(Q, t);
        cv::flip(t, t, flipCode);
        Q = t;
    }
    cv::Mat warpedQ;
    cv::warpAffine(Q, warpedQ, M2, Q.size(), interp, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));

    // Rounded up, so an odd luma size still has colour for its last column and row: 101 gives 51.
    const int hw = W / 2 + W % 2;
    const int hh = H / 2 + H % 2;
    // cx is in luma pixels, hence the halving. For cx = 3000 and W = 1000, hw is 500 and left is
    // 1250, so the cut spans 1250 to 1750 around the colour centre 1500.
    const int left = int((cx - float(hw)) * 0.5f);
    const int top = int((cy - float(hh)) * 0.5f);
    const cv::Mat colour = cutOrPad(warpedQ, cv::Rect(left, top, hw, hh));

    return ESTImage(colour, Y, full.dec(), full.offset());
}
