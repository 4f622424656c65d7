/*
 * Cuts a region out of a full-size image and shrinks it by dec to the requested size, at full
 * resolution for luma and half resolution for RGBA. The region starts at offset and spans size *
 * dec full pixels. Empty input, bad parameters or an offset outside the image give an empty
 * ESTImage.
 */
#include "ProcRoiImage.h"
#include "KvLog.h"

#include <QDebug>
#include <cmath>
#include <opencv2/imgproc.hpp>

ProcRoiImage::ProcRoiImage(QObject *effect) : TImProc(effect) {}

namespace {
// Halves go up: 2.5 gives 3 and -2.5 gives -2, where cvRound would take 2.5 to 2.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

// Clips at the right and bottom edge only; at least one pixel is kept.
cv::Rect clipRightBottom(int x, int y, int w, int h, int cols, int rows)
{
    if (x + w > cols)
        w = cols - x;
    if (y + h > rows)
        h = rows - y;
    // A region one pixel wide has w / 2 == 0 in the half plane; the minimum keeps cv::resize from
    // getting an empty source.
    return cv::Rect(x, y, std::max(w, 1), std::max(h, 1));
}
} // namespace

ESTImage ProcRoiImage::updateOutput(ESTImage full, ESTImage, ESTImage, QVariantMap params)
{
    if (full.isEmpty())
        return ESTImage();
    const int dec = params.value(QStringLiteral("dec")).toInt();
    const QPoint offset = params.value(QStringLiteral("offset")).toPoint();
    const QVariant sizeValue = params.value(QStringLiteral("size"));
    const QSize size = sizeValue.isValid() ? sizeValue.toSize() : QSize(-1, -1);
    qCDebug(lcEngine) << "ProcRoiImage::updateOutput -" << dec << offset << size;

    if (size.width() <= 0 || size.height() <= 0) {
        qCDebug(lcEngine) << "empty image: " << size;
        return ESTImage();
    }
    if (dec == 1 && offset == QPoint(0, 0) && full.size() == size) {
        qCDebug(lcEngine) << "shadow copy: " << size;
        return full;
    }
    const cv::Mat fullY = full.fullY();
    // A missing dec reads as 0 and stops here. Negative offsets must stop here too, as the
    // clipping leaves the left and top edges alone.
    if (dec <= 0 || offset.x() < 0 || offset.y() < 0 || offset.x() >= fullY.cols || offset.y() >= fullY.rows) {
        qCWarning(lcEngine) << "ProcRoiImage::updateOutput - region outside the image, dec" << dec << "offset" << offset
                            << "image" << full.size();
        return ESTImage();
    }

    const int x = offset.x(), y = offset.y();
    const int w = roundHalfUp(double(size.width()) * dec);
    const int h = roundHalfUp(double(size.height()) * dec);
    const int interp = dec > 2 ? cv::INTER_AREA : cv::INTER_CUBIC;

    cv::Mat outY;
    cv::resize(fullY(clipRightBottom(x, y, w, h, fullY.cols, fullY.rows)), outY,
               cv::Size(size.width(), size.height()), 0, 0, interp);

    const cv::Mat half = full.halfRGBA();
    if (half.empty())
        return ESTImage(outY, dec, offset);
    cv::Mat outRGBA;
    // Offset and extent are halved, the target rounded up: offset (10, 6), size 5 x 4, dec 2 takes
    // 5 x 4 half pixels at (5, 3) down to 3 x 2.
    cv::resize(half(clipRightBottom(x / 2, y / 2, w / 2, h / 2, half.cols, half.rows)), outRGBA,
               cv::Size((size.width() + 1) / 2, (size.height() + 1) / 2), 0, 0, interp);
    return ESTImage(outRGBA, outY, dec, offset);
}
