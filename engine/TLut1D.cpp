/*
 * Converts single-channel images through a table: map checks the depths and the table size,
 * prepares dst, then picks a per-element function that mapRows runs over bands of rows. Integer
 * input is used directly as the index, while float input is scaled to the table and interpolated
 * between two neighbouring entries. The table starts zero-filled and is filled through tableData.
 */
#include "TLut1D.h"

#include "RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char *const kTypeError = "ERROR - TLut1D::TLut1D - type";

size_t entryBytes(int depth)
{
    return depth == CV_8U ? 1 : depth == CV_16U ? 2 : 4;
}

// Each result depends only on the source element at the same position, so the order of the bands
// does not matter and an in-place call reads each element before overwriting it.
template <typename S, typename D, typename Fn>
void mapRows(const cv::Mat &src, cv::Mat &dst, Fn fn)
{
    forRowBands(src.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const S *s = src.ptr<S>(y);
            D *d = dst.ptr<D>(y);
            for (int x = 0; x < src.cols; ++x)
                d[x] = fn(s[x]);
        }
    });
}

} // namespace

// A size below 1 still allocates one entry, because calloc may return null for a zero count and
// null is taken here as out of memory.
TLut1D::TLut1D(int inDepth_, int outDepth_, int size_)
    : inDepth(inDepth_), outDepth(outDepth_), table(std::calloc(size_t(std::max(size_, 1)), entryBytes(outDepth_))),
      size(size_)
{
    if (!table)
        throw std::bad_alloc();
}

TLut1D::~TLut1D()
{
    std::free(table);
}

void TLut1D::map(const cv::Mat &src, cv::Mat &dst) const
{
    const int in = inDepth, out = outDepth;
    const bool known = (in == CV_8U && (out == CV_8U || out == CV_16U || out == CV_32F)) ||
                       (in == CV_16U && (out == CV_16U || out == CV_8U)) ||
                       (in == CV_32F && (out == CV_8U || out == CV_32F));
    // The thrown value is a plain C string, so a handler for std::exception does not catch it;
    // callers need to catch const char *.
    if (!known || src.depth() != in || src.channels() != 1)
        throw kTypeError;
    // Tables indexed by the input value must cover its whole range.
    if ((in == CV_8U && size < 256) || (in == CV_16U && size < 65536) || (in == CV_32F && size < 2))
        throw kTypeError;

    const int outType = CV_MAKETYPE(out, 1);
    // A dst that already shares the source's data, size and output type is kept, which is what
    // makes in-place mapping work.
    if (!(dst.data == src.data && dst.size() == src.size() && dst.type() == outType))
        dst.create(src.size(), outType);

    const int n = size;
    if (in == CV_8U && out == CV_8U) {
        const uchar *t = static_cast<const uchar *>(table);
        mapRows<uchar, uchar>(src, dst, [t](uchar v) { return t[v]; });
    } else if (in == CV_16U && out == CV_16U) {
        const ushort *t = static_cast<const ushort *>(table);
        mapRows<ushort, ushort>(src, dst, [t](ushort v) { return t[v]; });
    } else if (in == CV_8U && out == CV_16U) {
        const ushort *t = static_cast<const ushort *>(table);
        mapRows<uchar, ushort>(src, dst, [t](uchar v) { return t[v]; });
    } else if (in == CV_16U && out == CV_8U) {
        const ushort *t = static_cast<const ushort *>(table);
        mapRows<ushort, uchar>(src, dst, [t](ushort v) { return uchar(t[v] & 0xff); });
    } else if (in == CV_8U && out == CV_32F) {
        const float *t = static_cast<const float *>(table);
        mapRows<uchar, float>(src, dst, [t](uchar v) { return t[v]; });
    } else if (in == CV_32F && out == CV_8U) {
        const uchar *t = static_cast<const uchar *>(table);
        // An input of 0..1 spans the whole table: with n = 5, v = 0.3 gives d = 1.2, p = 1 and w =
        // 0.2, so the result is 0.8 * t[1] + 0.2 * t[2]. Limiting p to n - 2 keeps p + 1 inside
        // the table; v = 1 gives p = 3 and w = 1, exactly the last entry.
        mapRows<float, uchar>(src, dst, [t, n](float v) {
            const float d = float(n - 1) * v;
            const int p = int(std::fmin(std::fmax(d, 0.f), float(n - 2)));
            const float w = d - float(p);
            // saturate_cast alone would round to nearest; trunc first drops the fraction, so 12.7
            // becomes 12.
            return cv::saturate_cast<uchar>(std::trunc((1.f - w) * float(t[p]) + w * float(t[p + 1])));
        });
    } else {
        const float *t = static_cast<const float *>(table);
        // Only p is limited, not w, so inputs outside 0..1 continue the end segment: with n = 5, v
        // = 1.25 gives p = 3 and w = 2, hence 2 * t[4] - t[3]. The float result is not clamped.
        mapRows<float, float>(src, dst, [t, n](float v) {
            const float d = float(n - 1) * v;
            const int p = int(std::fmin(std::fmax(d, 0.f), float(n - 2)));
            const float w = d - float(p);
            return (1.f - w) * t[p] + w * t[p + 1];
        });
    }
}
