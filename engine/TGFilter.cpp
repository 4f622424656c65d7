/*
 * Smooths a single-channel image in place while keeping the edges of a guide image, by fitting
 * image = A * guide + B in box windows on decimated data and evaluating that fit with the
 * full-resolution guide. gFc1_estimatePrecomp has to run first: it leaves the decimated guide, its
 * mean and its variance in members. gFc1_applyUp can then run repeatedly for images of matching
 * size. Statistics and coefficients are floats on a 0..1 scale, while the guide is read raw in the
 * output stage. Errors are thrown as const char *, so a std::exception handler does not catch
 * them.
 */
#include "TGFilter.h"

#include "RowBands.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const char *const kGuideEmptyPrecomp = "ERROR - TGFilter::gFc1_estimatePrecomp - Input guide data is empty.";
const char *const kUnsupportedType = "ERROR - TGFilter::updateDecdata - Unsupported data type.";
const char *const kOutputType = "ERROR - TGFilter::gFc1_applyUp - Output need to be allocated with supported data types.";
const char *const kGuideEmptyApply = "ERROR - TGFilter::gFc1_applyUp - Input guide data is empty.";
const char *const kSizeMismatch = "ERROR - TGFilter::gFc1_applyUp - Output needs to be the same size as input.";
const char *const kNotReady = "ERROR - TGFilter::gFc1_applyUp - Internal data are not ready yet.";

// The type switches of the output stage send whatever is not 8 or 16 bit to float, so this check
// has to come before them.
bool supportedType(int type)
{
    return type == CV_8UC1 || type == CV_16UC1 || type == CV_32FC1;
}

// Rounds up, so a partial block at the edge still gets an element: 101 pixels at dec 4 give 26.
cv::Size decimatedSize(const cv::Size &s, int dec)
{
    return dec <= 1 ? s : cv::Size((s.width + dec - 1) / dec, (s.height + dec - 1) / dec);
}

// Normalised box mean with replicated border, in row bands (each band reads its neighbours' rows).
void boxMean(const cv::Mat &src, cv::Mat &dst, int r)
{
    dst.create(src.size(), CV_32F);
    const cv::Size k(2 * r + 1, 2 * r + 1);
    forRowBands(
        src.rows,
        [&](int y0, int y1) {
            cv::Mat d = dst.rowRange(y0, y1);
            // Without BORDER_ISOLATED, OpenCV reads rows beyond the band from the parent matrix,
            // so replication happens only at the true image edge and bands join without seams.
            // This also means dst must not share src's pixels.
            cv::boxFilter(src.rowRange(y0, y1), d, CV_32F, k, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        },
        std::max(32, 8 * r));
}

// Rounds to nearest, halves to even, then clamps: 254.5 gives 254, 300 gives 255 and -3 gives 0.
inline uchar sat8(float v) { return cv::saturate_cast<uchar>(cvRound(v)); }
inline ushort sat16(float v) { return cv::saturate_cast<ushort>(cvRound(v)); }

// Output value from coefficient A, B and raw guide value g; Block selects the dec 1-2 formulas.
template <typename Q, typename G, bool Block> struct OutRule;

// A and B belong to 0..1 data, so with guide and output both 8 bit the factors of 255 on g * A
// cancel and only B is scaled: g 100, A 0.5, B 0.2 give 50 + 51 = 101.
template <bool Block> struct OutRule<uchar, uchar, Block> {
    static uchar f(float g, float A, float B) { return Block ? sat8(g * A + 255.f * B) : sat8(255.f * B + g * A); }
};
// With differing depths the guide is first brought to 0..1, then the result to the output range: g
// 13107, A 0.5, B 0.1 give (0.1 + 0.1) * 255 = 51.
template <bool Block> struct OutRule<uchar, ushort, Block> {
    static uchar f(float g, float A, float B)
    {
        return Block ? sat8((g * A / 65535.f + B) * 255.f) : sat8((B + A * g / 65535.f) * 255.f);
    }
};
template <bool Block> struct OutRule<uchar, float, Block> {
    static uchar f(float g, float A, float B) { return Block ? sat8((g * A + B) * 255.f) : sat8((B + A * g) * 255.f); }
};
// The same two steps upwards: g 51, A 1, B 0.2 give 0.4 * 65535 = 26214.
template <bool Block> struct OutRule<ushort, uchar, Block> {
    static ushort f(float g, float A, float B)
    {
        return Block ? sat16((g * A / 255.f + B) * 65535.f) : sat16((B + A * g / 255.f) * 65535.f);
    }
};
template <bool Block> struct OutRule<ushort, ushort, Block> {
    static ushort f(float g, float A, float B) { return Block ? sat16(g * A + 65535.f * B) : sat16(65535.f * B + g * A); }
};
template <bool Block> struct OutRule<ushort, float, Block> {
    static ushort f(float g, float A, float B)
    {
        return Block ? sat16((g * A + B) * 65535.f) : sat16((B + A * g) * 65535.f);
    }
};
// For float output the modes differ in more than operation order. Block mode returns the plain
// value, while the interpolating mode clamps to 0..1 and rounds to steps of 1/255: g 255, A 1.2, B
// 0 give 1.2 against 1.
template <bool Block> struct OutRule<float, uchar, Block> {
    static float f(float g, float A, float B)
    {
        return Block ? g * A / 255.f + B : float(sat8(255.f * B + g * A)) / 255.f;
    }
};
// As for the 8-bit guide, but the interpolating mode rounds to steps of 1/65535.
template <bool Block> struct OutRule<float, ushort, Block> {
    static float f(float g, float A, float B)
    {
        return Block ? g * A / 65535.f + B : float(sat16(65535.f * B + g * A)) / 65535.f;
    }
};
// A float guide brings no step size, so the interpolating mode clamps without rounding.
template <bool Block> struct OutRule<float, float, Block> {
    static float f(float g, float A, float B)
    {
        return Block ? g * A + B : std::min(1.f, std::max(0.f, B + A * g));
    }
};

// Block mode: pixel (y, x) takes the decimated element (y / ch, x / cw).
template <typename Q, typename G>
void outputBlock(const cv::Mat &guide, cv::Mat &image, const cv::Mat &meanA, const cv::Mat &meanB)
{
    const int rows = image.rows, cols = image.cols;
    // The block size is recovered from the two heights: 101 rows over 51 elements is 1.98, so 2,
    // and the last row, 100, reads element 50. Rounding up keeps y / ch inside meanA.
    const int ch = int(std::ceil(float(rows) / float(meanA.rows)));
    const int cw = int(std::ceil(float(cols) / float(meanA.cols)));
    std::vector<int> xi(static_cast<size_t>(cols));
    for (int x = 0; x < cols; ++x)
        xi[size_t(x)] = x / cw;
    forRowBands(rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const G *g = guide.ptr<G>(y);
            Q *q = image.ptr<Q>(y);
            const float *a = meanA.ptr<float>(y / ch);
            const float *b = meanB.ptr<float>(y / ch);
            // With one element per column the index table is not needed.
            if (cw == 1) {
                for (int x = 0; x < cols; ++x)
                    q[x] = OutRule<Q, G, true>::f(float(g[x]), a[x], b[x]);
            } else {
                for (int x = 0; x < cols; ++x) {
                    const int d = xi[size_t(x)];
                    q[x] = OutRule<Q, G, true>::f(float(g[x]), a[d], b[d]);
                }
            }
        }
    });
}

// Interpolating mode: bilinear between the four decimated elements around (y * dr / rows, x * dc / cols).
template <typename Q, typename G>
void outputInterp(const cv::Mat &guide, cv::Mat &image, const cv::Mat &meanA, const cv::Mat &meanB)
{
    const int rows = image.rows, cols = image.cols;
    const int dr = meanA.rows, dc = meanA.cols;
    // Decimation by nearest neighbour takes element j from about pixel j * cols / dc, which is
    // where p equals j, so the positions need no half-pixel shift.
    const float ry = float(dr) / float(rows), rx = float(dc) / float(cols);
    std::vector<int> x0(static_cast<size_t>(cols)), x1(static_cast<size_t>(cols));
    std::vector<float> wx(static_cast<size_t>(cols));
    for (int x = 0; x < cols; ++x) {
        const float p = float(x) * rx;
        const int i0 = std::min(int(p), dc - 1);
        x0[size_t(x)] = i0;
        // With 8 columns over 2 elements, x = 2 gives p = 0.5, halfway between both. x = 6 gives p
        // = 1.5, where both indices are 1 and the weight no longer matters.
        x1[size_t(x)] = std::min(i0 + 1, dc - 1);
        wx[size_t(x)] = p - float(i0);
    }
    forRowBands(rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float p = float(y) * ry;
            const int i0 = std::min(int(p), dr - 1), i1 = std::min(i0 + 1, dr - 1);
            const float wy = p - float(i0);
            const float *a0 = meanA.ptr<float>(i0), *a1 = meanA.ptr<float>(i1);
            const float *b0 = meanB.ptr<float>(i0), *b1 = meanB.ptr<float>(i1);
            const G *g = guide.ptr<G>(y);
            Q *q = image.ptr<Q>(y);
            for (int x = 0; x < cols; ++x) {
                const int j0 = x0[size_t(x)], j1 = x1[size_t(x)];
                const float w = wx[size_t(x)];
                // The coefficients are blended, not finished output values; the raw guide of each
                // pixel then brings back detail that decimation dropped.
                const float A = (a0[j0] * (1.f - w) + a0[j1] * w) * (1.f - wy) + (a1[j0] * (1.f - w) + a1[j1] * w) * wy;
                const float B = (b0[j0] * (1.f - w) + b0[j1] * w) * (1.f - wy) + (b1[j0] * (1.f - w) + b1[j1] * w) * wy;
                q[x] = OutRule<Q, G, false>::f(float(g[x]), A, B);
            }
        }
    });
}

template <typename Q, typename G>
void output(bool block, const cv::Mat &guide, cv::Mat &image, const cv::Mat &meanA, const cv::Mat &meanB)
{
    if (block)
        outputBlock<Q, G>(guide, image, meanA, meanB);
    else
        outputInterp<Q, G>(guide, image, meanA, meanB);
}

// Q is the output type and G the guide type. They are chosen separately, so the two images may
// differ in depth.
template <typename Q>
void outputFor(bool block, const cv::Mat &guide, cv::Mat &image, const cv::Mat &meanA, const cv::Mat &meanB)
{
    switch (guide.type()) {
    case CV_8UC1: output<Q, uchar>(block, guide, image, meanA, meanB); break;
    case CV_16UC1: output<Q, ushort>(block, guide, image, meanA, meanB); break;
    default: output<Q, float>(block, guide, image, meanA, meanB); break;
    }
}

} // namespace

TGFilter::TGFilter() = default;

TGFilter::~TGFilter() = default;

// Gives src as floats at 1/dec size, with integer types scaled to 0..1 and floats taken as they
// are. An unsupported type throws before dst is touched.
void TGFilter::updateDecdata(cv::Mat &dst, const cv::Mat &src) const
{
    double scale;
    switch (src.type()) {
    case CV_8UC1: scale = 1.0 / 255.0; break;
    case CV_16UC1: scale = 1.0 / 65535.0; break;
    case CV_32FC1: scale = 1.0; break;
    default: throw kUnsupportedType;
    }
    const int d = std::max(1, dec);
    if (d == 1) {
        if (src.type() == CV_32FC1) {
            // Only the header is copied, so dst views src's pixels. A float guide prepared at dec
            // 1 therefore has to keep its contents for as long as guideDec is used.
            dst = src;
            return;
        }
        cv::Mat out(src.size(), CV_32F);
        forRowBands(src.rows, [&](int y0, int y1) {
            cv::Mat o = out.rowRange(y0, y1);
            src.rowRange(y0, y1).convertTo(o, CV_32F, scale);
        });
        dst = out;
        return;
    }
    cv::Mat small;
    // Picks single samples without averaging, and does so before the conversion, so only the small
    // image is converted.
    cv::resize(src, small, decimatedSize(src.size(), d), 0, 0, cv::INTER_NEAREST);
    small.convertTo(dst, CV_32F, scale);
}

// newRadius counts full-resolution pixels, and newEps is in squared units of the 0..1 guide.
// newDec <= 0 keeps the decimated guide already held, or means 1 when there is none or force is
// set. Guide contents are not compared, so a new guide at the same dec needs force.
void TGFilter::gFc1_estimatePrecomp(const cv::Mat &guide, int newDec, int newRadius, float newEps, bool force)
{
    if (guide.empty())
        throw kGuideEmptyPrecomp;

    bool changed = false;
    const bool reuse = !force && (newDec <= 0 || newDec == dec) && !guideDec.empty();
    if (!reuse) {
        // Cleared before the conversion, which may throw: gFc1_applyUp then reports missing data
        // instead of using the statistics of the previous guide.
        guideDec.release();
        meanI.release();
        varI.release();
        dec = newDec <= 0 ? 1 : newDec;
        updateDecdata(guideDec, guide);
        changed = true;
    }

    // Capped at a third of the shorter side, then brought to decimated pixels: radius 60 on a 150
    // x 200 guide at dec 4 gives 50 / 4 = 12. Results below 1 become 1, and 3 becomes 2, a 5 x 5
    // window.
    int r = std::min(newRadius, std::min(guide.rows, guide.cols) / 3) / dec;
    if (r < 1)
        r = 1;
    else if (r == 3)
        r = 2;
    if (r != radius) {
        radius = r;
        changed = true;
    }

    if (std::fabs(double(eps) - double(newEps)) > 1e-9) {
        eps = newEps;
        changed = true;
    }
    // NaN fails this test too. eps keeps the later division by varI away from zero where the guide
    // is flat, so no statistics are computed without it.
    if (!(eps > 0.f))
        return;
    // Same guide, radius and eps: the statistics held are still valid.
    if (!changed && !varI.empty())
        return;

    const cv::Mat &Id = guideDec;
    cv::Mat sq(Id.size(), CV_32F);
    forRowBands(Id.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float *i = Id.ptr<float>(y);
            float *s = sq.ptr<float>(y);
            for (int x = 0; x < Id.cols; ++x)
                s[x] = i[x] * i[x];
        }
    });
    cv::Mat mI, corrII;
    boxMean(Id, mI, radius);
    boxMean(sq, corrII, radius);
    const float e = eps;
    forRowBands(Id.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float *m = mI.ptr<float>(y);
            float *v = corrII.ptr<float>(y);
            // Variance as mean of squares less squared mean, plus eps: a window half 0 and half 1
            // gives 0.5 - 0.25 = 0.25 before eps. The result replaces the mean of squares in the
            // same buffer.
            for (int x = 0; x < Id.cols; ++x)
                v[x] = v[x] - m[x] * m[x] + e;
        }
    });
    meanI = mI;
    varI = corrII;
}

// image is both input and output. The checks all come before the first write, so a call that
// throws leaves it unchanged.
void TGFilter::gFc1_applyUp(const cv::Mat &guide, cv::Mat &image)
{
    if (image.empty() || !supportedType(image.type()))
        throw kOutputType;
    if (guide.empty())
        throw kGuideEmptyApply;
    if (guide.size() != image.size())
        throw kSizeMismatch;
    if (guideDec.empty() || meanI.empty() || varI.empty())
        throw kNotReady;
    // A guide of another type or size than the prepared one cannot be mapped through the statistics.
    if (!supportedType(guide.type()))
        throw kUnsupportedType;
    // Id and Pd are combined element by element below, so their sizes have to agree.
    if (decimatedSize(image.size(), dec) != guideDec.size())
        throw kSizeMismatch;

    cv::Mat Pd;
    // At dec 1 a float image is shared, not copied, so Pd must not be read once the output stage
    // has begun to overwrite image.
    updateDecdata(Pd, image);
    const cv::Mat &Id = guideDec;
    const int dr = Id.rows, dc = Id.cols;

    cv::Mat ip(Id.size(), CV_32F);
    forRowBands(dr, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float *i = Id.ptr<float>(y), *p = Pd.ptr<float>(y);
            float *o = ip.ptr<float>(y);
            for (int x = 0; x < dc; ++x)
                o[x] = i[x] * p[x];
        }
    });
    cv::Mat meanP, corrIP;
    boxMean(Pd, meanP, radius);
    boxMean(ip, corrIP, radius);

    // a into corrIP, b into meanP.
    forRowBands(dr, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float *mi = meanI.ptr<float>(y), *vi = varI.ptr<float>(y);
            float *mp = meanP.ptr<float>(y), *c = corrIP.ptr<float>(y);
            for (int x = 0; x < dc; ++x) {
                // Covariance over variance plus eps. If image equals guide with variance 0.04 and
                // eps is 0.01, a is 0.8 and b is 0.2 of the mean: strong edges keep a near 1, flat
                // areas fall towards the mean. a has to be computed before mp[x] is overwritten,
                // as it reads the mean there.
                const float a = (c[x] - mi[x] * mp[x]) / vi[x];
                c[x] = a;
                mp[x] = mp[x] - a * mi[x];
            }
        }
    });
    // Released so that boxMean allocates new buffers instead of writing into those of the previous
    // call.
    meanA.release();
    meanB.release();
    // Each element lies in many windows, each with its own fit; averaging a and b over them makes
    // the coefficients vary smoothly.
    boxMean(corrIP, meanA, radius);
    boxMean(meanP, meanB, radius);

    // Up to dec 2 each pixel takes the coefficients of its block. From dec 3 on they are
    // interpolated, so they do not jump at block edges.
    const bool block = dec <= 2;
    switch (image.type()) {
    case CV_8UC1: outputFor<uchar>(block, guide, image, meanA, meanB); break;
    case CV_16UC1: outputFor<ushort>(block, guide, image, meanA, meanB); break;
    default: outputFor<float>(block, guide, image, meanA, meanB); break;
    }
}
