#pragma once

#include "RowBands.h"

#include <QMetaType>
#include <QMutex>
#include <QPoint>
#include <QSharedData>
#include <QSize>
#include <QImage>
#include <QExplicitlySharedDataPointer>
#include <opencv2/core.hpp>

// Immutable pixel payload shared by ESTImage handles.
class ESTImageData : public QSharedData
{
public:
    ESTImageData();
    ESTImageData(int type, int dec, const QPoint &offset, const cv::Mat &halfRGBA,
                 const cv::Mat &fullY, int uid);
    ~ESTImageData();

    ESTImageData(const ESTImageData &) = delete;
    ESTImageData &operator=(const ESTImageData &) = delete;

    mutable QMutex mutex;
    const int type = 0;
    const int dec = 1;
    const QPoint offset;
    const cv::Mat halfRGBA;
    const cv::Mat fullY;
    const int uid = 0;

    // Process-wide diagnostics: live payloads and their plane bytes.
    static int liveCount();
    static float liveBytes();

private:
    void account(int sign);
};

// Image value: full-resolution luma plus half-resolution RGBA, implicitly shared.
class ESTImage
{
public:
    ESTImage();
    ESTImage(const cv::Mat &src, int dec, const QPoint &offset);
    ESTImage(const cv::Mat &halfRGBA, const cv::Mat &fullY, int dec, const QPoint &offset);
    ESTImage(const ESTImage &other) = default;
    ESTImage &operator=(const ESTImage &other) = default;
    virtual ~ESTImage();

    int type() const { return d->type; }
    int dec() const { return d->dec; }
    QPoint offset() const { return d->offset; }
    int uid() const { return d->uid; }
    cv::Mat fullY() const { return d->fullY; }
    cv::Mat halfRGBA() const { return d->halfRGBA; }
    QSize size() const { return QSize(d->fullY.cols, d->fullY.rows); }
    int width() const { return d->fullY.cols; }
    int height() const { return d->fullY.rows; }
    bool isEmpty() const;

    cv::Mat halfY() const;
    cv::Mat toRGBA() const;
    // The same pixels as toRGBA() inside region (clipped to the image), rebuilt from that part only.
    cv::Mat toRGBA(const cv::Rect &region) const;
    // The same for planes held outside an image (an empty half plane reads as grey).
    static cv::Mat rgbaRegion(const cv::Mat &halfRGBA, const cv::Mat &fullY, const cv::Rect &region);
    QImage toQImage() const;

    // True when both handles share one payload.
    bool sharesWith(const ESTImage &other) const { return d == other.d; }

private:
    QExplicitlySharedDataPointer<ESTImageData> d;
};

Q_DECLARE_METATYPE(ESTImage)

// (14 R + 46 G + 4 B) >> 6 of every pixel of an 8-bit RGBA matrix.
cv::Mat lumaFromRGBA(const cv::Mat &rgba);
// cv::pyrDown to ceil(cols/2) x ceil(rows/2), BORDER_REFLECT_101.
void pyrDownHalf(const cv::Mat &src, cv::Mat &dst);
// cv::pyrUp to exactly the target size, BORDER_REFLECT_101.
void pyrUpToSize(const cv::Mat &src, cv::Mat &dst, const cv::Size &size);

// Rows of the half plane taken per step of a banded pass.
constexpr int kBandStepRows = 32;
// Rows x cols of type in a buffer kept by the calling thread (slot 0 or 1), reused by its next call.
cv::Mat bandScratch(int slot, int rows, int cols, int type);

// pyrUpToSize without the whole result: bands of src's rows, each taken with one row of context
// above and below, are upsampled in parallel, so every band equals the same rows of the whole
// result. fn(up, y0, y1, upRow0) gets result rows [y0, y1) as rows y - upRow0 of up.
template <typename Fn>
void pyrUpToSizeInBands(const cv::Mat &src, const cv::Size &size, Fn &&fn)
{
    const int h = src.rows, H = size.height;
    forRowBands(h, [&](int r0, int r1) {
        // Steps of a few rows into a buffer the thread keeps, so no band writes fresh pages.
        for (int s0 = r0; s0 < r1; s0 += kBandStepRows) {
            const int s1 = std::min(r1, s0 + kBandStepRows);
            const int a = std::max(0, s0 - 1), b = std::min(h, s1 + 1);
            const int rows = 2 * (b - a) - (b == h ? 2 * h - H : 0);
            cv::Mat up = bandScratch(0, rows, size.width, src.type());
            pyrUpToSize(src.rowRange(a, b), up, cv::Size(size.width, rows));
            fn(up, 2 * s0, std::min(2 * s1, H), 2 * a);
        }
    }, 8);
}
