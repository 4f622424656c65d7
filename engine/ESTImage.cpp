/*
 * Stores an image as full-resolution luma plus a half-resolution RGBA plane, and rebuilds
 * full-size pixels from the two. Building reduces the colour with a pyramid step; rebuilding
 * enlarges it again and shifts each pixel so that its brightness follows the stored luma. Both
 * directions work in bands of rows, through Rgba8Pyramid where it accepts the size and through
 * OpenCV otherwise. ESTImage is a light handle to a shared ESTImageData, whose planes are fixed at
 * construction and counted in process-wide totals.
 */
#include "ESTImage.h"
#include "KvLog.h"
#include "CvUtils.h"
#include "Rgba8Pyramid.h"
#include "RowBands.h"
#include "TUid.h"

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace {

std::atomic<int> g_liveCount{0};
std::atomic<float> g_liveBytes{0.0f};

void addBytes(float delta)
{
    float cur = g_liveBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads cur, so the next try adds to the newest total and no update is
    // lost. Relaxed order is enough because no other data depends on the sum. Being a float, the
    // total is rounded above 2^24.
    while (!g_liveBytes.compare_exchange_weak(cur, cur + delta, std::memory_order_relaxed)) {
    }
}

inline int luma(int r, int g, int b)
{
    // The weights add up to 64, so the shift keeps greys exact and the result stays within 0 to
    // 255. Pure red gives 14 * 255 = 3570, which becomes 55.
    return (14 * r + 46 * g + 4 * b) >> 6;
}

inline uchar clamp8(int v)
{
    return uchar(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Puts the full-resolution luma detail back into an upsampled RGBA row (src), writing dst.
// Writes R', G', B' at byte positions ir, 1, ib (RGBA: 0, 2; BGRA: 2, 0). src may be dst.
inline void restoreRow(const uchar *src, const uchar *y, uchar *dst, int width, int ir, int ib)
{
    // Shared by both loops: the scalar one carries on where the vector one stops, so a width of
    // 100 is 96 pixels in vectors and 4 one by one.
    int x = 0;
#if CV_SIMD128
    // 16 pixels at a time with the scalar loop's arithmetic: luma and differences in 16 bits, green in
    // float with the same operations in the same order, rounded to nearest even like nearbyint.
    const cv::v_int16x8 k14 = cv::v_setall_s16(14), k46 = cv::v_setall_s16(46), k4 = cv::v_setall_s16(4);
    // These are 14/46 and 4/46, from the luma weights. Green moves by just enough to cancel what
    // the red and blue differences add to the luma.
    const cv::v_float32x4 cR = cv::v_setall_f32(0.3043478f), cB = cv::v_setall_f32(0.08695652f);
    auto green = [&](const cv::v_int16x8 &yv, const cv::v_int16x8 &dR, const cv::v_int16x8 &dB) {
        cv::v_int32x4 y0, y1, r0, r1, b0, b1;
        cv::v_expand(yv, y0, y1);
        cv::v_expand(dR, r0, r1);
        cv::v_expand(dB, b0, b1);
        const cv::v_float32x4 g0 = cv::v_cvt_f32(y0) - cv::v_cvt_f32(r0) * cR - cv::v_cvt_f32(b0) * cB;
        const cv::v_float32x4 g1 = cv::v_cvt_f32(y1) - cv::v_cvt_f32(r1) * cR - cv::v_cvt_f32(b1) * cB;
        return cv::v_pack(cv::v_round(g0), cv::v_round(g1));
    };
    for (; x + 16 <= width; x += 16, src += 64, dst += 64) {
        cv::v_uint8x16 r8, g8, b8, a8;
        // All 64 bytes are loaded before anything is stored, which is what lets src and dst be the
        // same row.
        cv::v_load_deinterleave(src, r8, g8, b8, a8);
        const cv::v_uint8x16 y8 = cv::v_load(y + x);
        cv::v_uint16x8 rl, rh, gl, gh, bl, bh, yl, yh;
        cv::v_expand(r8, rl, rh);
        cv::v_expand(g8, gl, gh);
        cv::v_expand(b8, bl, bh);
        cv::v_expand(y8, yl, yh);
        cv::v_int16x8 outR[2], outG[2], outB[2];
        const cv::v_uint16x8 rs[2] = {rl, rh}, gs[2] = {gl, gh}, bs[2] = {bl, bh}, ys[2] = {yl, yh};
        for (int h = 0; h < 2; ++h) {
            const cv::v_int16x8 r = cv::v_reinterpret_as_s16(rs[h]), g = cv::v_reinterpret_as_s16(gs[h]),
                                b = cv::v_reinterpret_as_s16(bs[h]), yv = cv::v_reinterpret_as_s16(ys[h]);
            // The largest sum is 64 * 255 = 16320, so signed 16-bit lanes hold it without
            // overflow.
            const cv::v_int16x8 lum = (r * k14 + g * k46 + b * k4) >> 6;
            const cv::v_int16x8 dR = r - lum, dB = b - lum;
            outR[h] = yv + dR;
            outB[h] = yv + dB;
            outG[h] = green(yv, dR, dB);
        }
        // The packing saturates to 0..255 and so does the work of clamp8 in the scalar loop.
        const cv::v_uint8x16 R = cv::v_pack_u(outR[0], outR[1]), G = cv::v_pack_u(outG[0], outG[1]),
                             B = cv::v_pack_u(outB[0], outB[1]);
        if (ir == 0)
            cv::v_store_interleave(dst, R, G, B, a8);
        else
            cv::v_store_interleave(dst, B, G, R, a8);
    }
#endif
    for (; x < width; ++x, src += 4, dst += 4) {
        const int r = src[0], g = src[1], b = src[2];
        const int yh = luma(r, g, b);
        const int dR = r - yh;
        const int dB = b - yh;
        const int yv = y[x];
        // Example: R 100, G 100, B 60 has luma 97, so dR is 3 and dB is -37. With a stored luma of
        // 120, green is 120 - 0.91 + 3.22, rounded to 122, while red becomes 123 and blue 83.
        const float gf = float(yv) - float(dR) * 0.3043478f - float(dB) * 0.08695652f;
        const int gi = int(std::nearbyint(gf));
        dst[ir] = clamp8(yv + dR);
        dst[1] = clamp8(gi);
        dst[ib] = clamp8(yv + dB);
        // Alpha comes from the enlarged half plane, so it has no full-resolution detail to
        // restore.
        dst[3] = src[3];
    }
}

inline void lumaRow(const uchar *s, uchar *o, int width)
{
    for (int x = 0; x < width; ++x, s += 4)
        o[x] = uchar(luma(s[0], s[1], s[2]));
}

// dst (full size, four 8-bit channels): halfRGBA stepped up with the luma of fullY put back, R and
// B at bytes 2 and 0 when bgra.
void rebuildInto(const cv::Mat &halfRGBA, const cv::Mat &fullY, cv::Mat &dst, bool bgra)
{
    // The bands count rows of the half plane, not of dst. dst must already be allocated at the
    // size of fullY, as both paths write into it in place.
    if (Rgba8Pyramid::usable(dst.size())) {
        forRowBands(halfRGBA.rows, [&](int r0, int r1) { Rgba8Pyramid::upRows(halfRGBA, fullY, r0, r1, dst, bgra); }, 8);
        return;
    }
    const int ir = bgra ? 2 : 0;
    pyrUpToSizeInBands(halfRGBA, dst.size(), [&](const cv::Mat &up, int y0, int y1, int upRow0) {
        for (int y = y0; y < y1; ++y)
            restoreRow(up.ptr<uchar>(y - upRow0), fullY.ptr<uchar>(y), dst.ptr<uchar>(y), dst.cols, ir, 2 - ir);
    });
}

} // namespace

ESTImageData::ESTImageData()
{
    account(+1);
}

ESTImageData::ESTImageData(int type, int dec, const QPoint &offset, const cv::Mat &halfRGBA,
                           const cv::Mat &fullY, int uid)
    : type(type), dec(dec), offset(offset), halfRGBA(halfRGBA), fullY(fullY), uid(uid)
{
    // Called from the body because it reads type, uid and fullY, which are initialised by then.
    account(+1);
}

ESTImageData::~ESTImageData()
{
    QMutexLocker lock(&mutex);
    // The planes still exist in the destructor's body and can't have changed, so this subtracts
    // exactly what construction added.
    account(-1);
    if (g_liveCount.load() <= 0) {
        qCDebug(lcEngine) << "~ESTImageData() - all objects deleted" << g_liveCount.load()
                          << g_liveBytes.load() << static_cast<const void *>(this) << int(ref.loadRelaxed());
    }
}

void ESTImageData::account(int sign)
{
    g_liveCount.fetch_add(sign);
    // A default payload counts as an object but adds no bytes.
    if (uid == 0 && fullY.empty())
        return;
    const float px = float(fullY.cols) * float(fullY.rows);
    // Colour images count double: a 4000 x 3000 luma plane takes 12 million bytes, and its 2000 x
    // 1500 half plane of four bytes per pixel takes 12 million more.
    addBytes(float(sign) * (type == 0 ? 2.0f * px : px));
}

int ESTImageData::liveCount()
{
    return g_liveCount.load();
}

float ESTImageData::liveBytes()
{
    return g_liveBytes.load();
}

ESTImage::ESTImage() : d(new ESTImageData()) {}

// Four-channel 8-bit input becomes colour (type 0), one-channel 8-bit input becomes grey (type 1),
// and anything else gives an empty image.
ESTImage::ESTImage(const cv::Mat &src, int dec, const QPoint &offset)
{
    if (src.data && !src.empty()) {
        if (src.type() == CV_8UC4) {
            // One pass in bands: the luma of the band's rows and its rows of the half plane, each band
            // reduced with two rows of context so it equals the same rows of one whole pyrDownHalf.
            const int h = src.rows, hh = (h + 1) / 2;
            cv::Mat half = CvUtils::largeMat(hh, (src.cols + 1) / 2, CV_8UC4);
            cv::Mat y = CvUtils::largeMat(src.rows, src.cols, CV_8UC1);
            if (Rgba8Pyramid::usable(src.size())) {
                forRowBands(hh, [&](int r0, int r1) { Rgba8Pyramid::downRows(src, r0, r1, half, y); }, 8);
                d = new ESTImageData(0, dec, offset, half, y, TUid().get());
                return;
            }
            forRowBands(hh, [&](int r0, int r1) {
                for (int s0 = r0; s0 < r1; s0 += kBandStepRows) {
                    const int s1 = std::min(r1, s0 + kBandStepRows);
                    // Example: half rows 32 to 63 of a 200-row image read source rows 62 to 129.
                    // The 5-tap filter reaches two rows to each side, and the start stays even so
                    // that the same source rows are sampled as in a whole pass.
                    const int a = std::max(0, 2 * s0 - 2), b = std::min(h, 2 * s1 + 2);
                    cv::Mat part = bandScratch(1, (b - a + 1) / 2, half.cols, CV_8UC4);
                    // part already has the size and type asked for, so OpenCV writes into the
                    // scratch buffer instead of allocating.
                    pyrDownHalf(src.rowRange(a, b), part);
                    // Leaves out the context rows: in the example part begins at half row 31, so
                    // its rows 1 to 32 are the ones kept.
                    part.rowRange(s0 - a / 2, s1 - a / 2).copyTo(half.rowRange(s0, s1));
                    // With an odd height the last half row stands for a single source row, hence
                    // the limit at h.
                    for (int row = 2 * s0; row < std::min(2 * s1, h); ++row)
                        lumaRow(src.ptr<uchar>(row), y.ptr<uchar>(row), src.cols);
                }
            }, 8);
            d = new ESTImageData(0, dec, offset, half, y, TUid().get());
            return;
        }
        if (src.type() == CV_8UC1) {
            // The matrix is not copied: the image shares the caller's pixels, so writing to src
            // afterwards would change it.
            d = new ESTImageData(1, dec, offset, cv::Mat(), src, TUid().get());
            return;
        }
    }
    // Even unusable input gets a payload, because the accessors use d without checking it.
    d = new ESTImageData();
}

// Takes over finished planes without copying their pixels. halfRGBA should be half of fullY in
// each direction, rounded up, or the enlarging step can't reach the full size.
ESTImage::ESTImage(const cv::Mat &halfRGBA, const cv::Mat &fullY, int dec, const QPoint &offset)
    : d(new ESTImageData(0, dec, offset, halfRGBA, fullY, TUid().get()))
{
}

ESTImage::~ESTImage() = default;

bool ESTImage::isEmpty() const
{
    const QSize s = size();
    return s.width() <= 0 || s.height() <= 0;
}

cv::Mat ESTImage::halfY() const
{
    cv::Mat out;
    pyrDownHalf(d->fullY, out);
    return out;
}

cv::Mat ESTImage::toRGBA() const
{
    // Rebuilds of one payload through toRGBA run one at a time, also when they come from different
    // handles.
    QMutexLocker lock(&d->mutex);
    const QSize s = size();
    if (s.width() * s.height() == 0)
        return cv::Mat();
    if (d->type == 1 || d->halfRGBA.empty()) {
        // Grey: luma into R, G and B, opaque.
        cv::Mat out(s.height(), s.width(), CV_8UC4);
        cv::Mat alpha(s.height(), s.width(), CV_8UC1, cv::Scalar(255));
        const cv::Mat planes[] = {d->fullY, d->fullY, d->fullY, alpha};
        cv::merge(planes, 4, out);
        return out;
    }
    // The buffer starts undefined, which is fine because rebuildInto writes every pixel.
    cv::Mat out = CvUtils::largeMat(s.height(), s.width(), CV_8UC4);
    rebuildInto(d->halfRGBA, d->fullY, out, false);
    return out;
}

cv::Mat ESTImage::toRGBA(const cv::Rect &region) const
{
    QMutexLocker lock(&d->mutex);
    // A grey image passes an empty half plane, which rgbaRegion takes as the sign to repeat the
    // luma.
    return rgbaRegion(d->type == 1 ? cv::Mat() : d->halfRGBA, d->fullY, region);
}

cv::Mat ESTImage::rgbaRegion(const cv::Mat &halfRGBA, const cv::Mat &fullY, const cv::Rect &region)
{
    const cv::Rect r = region & cv::Rect(0, 0, fullY.cols, fullY.rows);
    if (r.empty())
        return cv::Mat();
    if (halfRGBA.empty()) {
        cv::Mat out(r.height, r.width, CV_8UC4);
        cv::Mat alpha(r.height, r.width, CV_8UC1, cv::Scalar(255));
        const cv::Mat y = fullY(r);
        const cv::Mat planes[] = {y, y, y, alpha};
        cv::merge(planes, 4, out);
        return out;
    }
    // A window of the half plane with a margin; where it meets the image edge the upsampling
    // sees the same border as the whole image.
    const int margin = 3;
    // Example: x 100 and width 50 take half columns 47 to 77. Enlarged they cover full columns 94
    // to 155, so the region starts at column 6 of up.
    const int hx0 = std::max(0, r.x / 2 - margin);
    const int hy0 = std::max(0, r.y / 2 - margin);
    const int hx1 = std::min(halfRGBA.cols, (r.x + r.width + 1) / 2 + margin);
    const int hy1 = std::min(halfRGBA.rows, (r.y + r.height + 1) / 2 + margin);
    // At the right or bottom edge an odd image ends one pixel short of twice the half plane: with
    // 101 columns and hx0 at 40, the 11 half columns give 21, not 22.
    const int outW = hx1 == halfRGBA.cols ? fullY.cols - 2 * hx0 : 2 * (hx1 - hx0);
    const int outH = hy1 == halfRGBA.rows ? fullY.rows - 2 * hy0 : 2 * (hy1 - hy0);
    const cv::Mat win = halfRGBA(cv::Rect(hx0, hy0, hx1 - hx0, hy1 - hy0)).clone();
    cv::Mat up;
    pyrUpToSize(win, up, cv::Size(outW, outH));
    // The clone lets the enlarged window be freed and gives the caller a matrix of the region
    // alone.
    cv::Mat out = up(cv::Rect(r.x - 2 * hx0, r.y - 2 * hy0, r.width, r.height)).clone();
    for (int y = 0; y < out.rows; ++y)
        restoreRow(out.ptr<uchar>(y), fullY.ptr<uchar>(r.y + y) + r.x, out.ptr<uchar>(y), out.cols, 0, 2);
    return out;
}

QImage ESTImage::toQImage() const
{
    // Grey images have no half plane, so they return a null QImage too.
    if (d->halfRGBA.rows == 0 || d->halfRGBA.cols == 0)
        return QImage();
    const QSize s = size();
    QImage img(s, QImage::Format_ARGB32);
    if (img.isNull())
        return QImage();
    // Wraps the QImage's own memory with its row stride, so the pixels are rebuilt in place
    // without a second copy. Format_ARGB32 lies in memory as B, G, R, A on little-endian machines,
    // hence the true passed below.
    cv::Mat view(s.height(), s.width(), CV_8UC4, img.bits(), size_t(img.bytesPerLine()));
    rebuildInto(d->halfRGBA, d->fullY, view, true);
    return img;
}

cv::Mat lumaFromRGBA(const cv::Mat &rgba)
{
    CV_Assert(rgba.type() == CV_8UC4);
    cv::Mat out(rgba.rows, rgba.cols, CV_8UC1);
    // Each row depends on itself alone, so these bands need no context rows.
    forRowBands(rgba.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            lumaRow(rgba.ptr<uchar>(y), out.ptr<uchar>(y), rgba.cols);
    });
    return out;
}

cv::Mat bandScratch(int slot, int rows, int cols, int type)
{
    // Each thread has its own pair, so bands running in parallel don't meet. A returned view is
    // valid only until the same thread asks for that slot again.
    thread_local cv::Mat buffers[2];
    cv::Mat &b = buffers[slot];
    // A larger buffer is reused for fewer rows. New ones get at least (32 + 2) * 2 = 68 rows,
    // enough for a full enlarging step with its context.
    if (b.type() != type || b.cols != cols || b.rows < rows)
        b.create(std::max(rows, (kBandStepRows + 2) * 2), cols, type);
    return b.rowRange(0, rows);
}

void pyrDownHalf(const cv::Mat &src, cv::Mat &dst)
{
    cv::pyrDown(src, dst, cv::Size((src.cols + 1) / 2, (src.rows + 1) / 2), cv::BORDER_REFLECT_101);
}

void pyrUpToSize(const cv::Mat &src, cv::Mat &dst, const cv::Size &size)
{
    // OpenCV accepts only sizes that fit a doubling: 3 columns may become 6, or 5 for an image of
    // odd width.
    cv::pyrUp(src, dst, size, cv::BORDER_REFLECT_101);
}
