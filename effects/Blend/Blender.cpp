/*
 * Composites a top image over a base, one channel at a time. Blender::proc checks sizes, brings
 * the mask to 8-bit single channel, fills the output with 255 and picks a kernel by mode number.
 * dispatchLayout then chooses between the direct loop and, for large unmasked 8-bit images, a
 * lookup table filled by that same loop. The kernels work on values scaled to 0..1.
 */
#include "Blender.h"

#include <cstdint>
#include <iostream>
#include <vector>
#include <opencv2/imgproc.hpp>

namespace {

// With plain set, run() mixes top and base directly and does not use f, so the 0 returned here
// reaches no pixel.
struct NormalK
{
    static constexpr bool plain = true;
    static float f(float, float) { return 0.f; }
};
struct MultiplyK
{
    static constexpr bool plain = false;
    static float f(float t, float b) { return t * b; }
};
// Multiplies the inverted values: 0.5 over 0.5 gives 1 - 0.5 * 0.5 = 0.75.
struct ScreenK
{
    static constexpr bool plain = false;
    static float f(float t, float b) { return 1.f - (1.f - t) * (1.f - b); }
};
// The base chooses the branch: t = 0.5 over b = 0.25 gives 2 * 0.5 * 0.25 = 0.25. Both branches
// meet at b = 0.5, where each gives t.
struct OverlayK
{
    static constexpr bool plain = false;
    static float f(float t, float b) { return b < 0.5f ? 2.f * t * b : 1.f - 2.f * (1.f - b) * (1.f - t); }
};
// A top of 0.5 leaves the base unchanged, as the squared terms cancel; 0 darkens it to b * b and 1
// lifts it to 2b - b * b.
struct SoftLightK
{
    static constexpr bool plain = false;
    static float f(float t, float b)
    {
        const double td = t, bd = b;
        return float(2.0 * td * bd + bd * bd - 2.0 * td * bd * bd);
    }
};
// Overlay with the roles exchanged: here the top chooses the branch.
struct HardLightK
{
    static constexpr bool plain = false;
    static float f(float t, float b) { return t < 0.5f ? 2.f * t * b : 1.f - 2.f * (1.f - t) * (1.f - b); }
};

// T is the channel type, CH the channels per pixel and BLENDED how many of them are computed. With
// CH 4 and BLENDED 3 the fourth channel of out is not written, so it keeps the 255 set by
// Blender::proc. Nothing is checked here: top, base and out must already agree in size and type,
// and a mask must be 8-bit and of the same size.
template <class T, int CH, int BLENDED, class K>
void run(cv::Mat &out, const cv::Mat &top, const cv::Mat &base, float opacity, const cv::Mat &mask)
{
    const float maxV = sizeof(T) == 1 ? 255.f : 65535.f;
    const unsigned lowBits = sizeof(T) == 1 ? 0xFFu : 0xFFFFu;
    const bool useMask = mask.data && mask.total() > 0;
    // The mask is 8-bit for 16-bit images as well, hence 255: a mask value of 128 at opacity 1
    // gives an alpha of about 0.502.
    const float perUnit = opacity / 255.f;
    for (int r = 0; r < top.rows; ++r) {
        const T *a = top.ptr<T>(r);
        const T *b = base.ptr<T>(r);
        T *o = out.ptr<T>(r);
        const uchar *m = useMask ? mask.ptr<uchar>(r) : nullptr;
        for (int c = 0; c < top.cols; ++c) {
            const float alpha = m ? float(m[c]) * perUnit : opacity;
            for (int ch = 0; ch < BLENDED; ++ch) {
                const float A = a[c * CH + ch], B = b[c * CH + ch];
                float v;
                if (K::plain) {
                    v = A * alpha + B * (1.f - alpha);
                } else {
                    // The blended value is cut to a whole number before opacity is applied.
                    // Multiply with A = B = 128 gives 64.25, so q = 64; at alpha 0.5 the result is
                    // 64 * 0.5 + 128 * 0.5 = 96.
                    const unsigned q = unsigned(int64_t(K::f(A / maxV, B / maxV) * maxV)) & lowBits;
                    v = float(q) * alpha + B * (1.f - alpha);
                }
                // Cuts off the fraction and does not round. The table path relies on run() for
                // this, so a change here reaches both.
                o[c * CH + ch] = T(int64_t(v));
            }
        }
    }
}

// 8-bit without a mask: every (A, B) pair has one result, so the per-pixel formula is
// tabulated once per call with exactly the same arithmetic.
template <int CH, class K>
void run8Table(cv::Mat &out, const cv::Mat &top, const cv::Mat &base, float opacity)
{
    // Indexed as A * 256 + B, top value first; the lookup below must use the same order.
    std::vector<uchar> table(256 * 256);
    cv::Mat a(1, 256, CV_MAKETYPE(CV_8U, CH)), b(1, 256, CV_MAKETYPE(CV_8U, CH)), o(1, 256, CV_MAKETYPE(CV_8U, CH));
    for (int B = 0; B < 256; ++B) {
        for (int A = 0; A < 256; ++A) {
            for (int ch = 0; ch < CH; ++ch) {
                a.ptr<uchar>(0)[A * CH + ch] = uchar(A);
                b.ptr<uchar>(0)[A * CH + ch] = uchar(B);
            }
        }
        // One strip holds every top value against a single base value, so 256 strips cover all
        // pairs.
        run<uchar, CH, 3, K>(o, a, b, opacity, cv::Mat());
        // All channels of a strip pixel were given the same pair, so channel 0 stands for the
        // three.
        for (int A = 0; A < 256; ++A)
            table[size_t(A) * 256 + size_t(B)] = o.ptr<uchar>(0)[A * CH];
    }
    const uchar *t = table.data();
    // Threads share the table read-only and each row is written by one of them. The fourth byte of
    // a CV_8UC4 pixel is not written and stays 255.
    cv::parallel_for_(cv::Range(0, top.rows), [&](const cv::Range &rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const uchar *pa = top.ptr<uchar>(r);
            const uchar *pb = base.ptr<uchar>(r);
            uchar *po = out.ptr<uchar>(r);
            for (int i = 0; i < top.cols * CH; i += CH) {
                po[i] = t[pa[i] * 256 + pb[i]];
                po[i + 1] = t[pa[i + 1] * 256 + pb[i + 1]];
                po[i + 2] = t[pa[i + 2] * 256 + pb[i + 2]];
            }
        }
    });
}

template <class K>
void dispatchLayout(cv::Mat &out, const cv::Mat &top, const cv::Mat &base, float opacity, const cv::Mat &mask)
{
    const bool masked = mask.data && mask.total() > 0;
    // Filling the table costs 65536 pixel evaluations, so it is used only above four times that
    // many pixels: 512 x 512 still takes the direct loop, 6000 x 4000 the table.
    if (!masked && top.total() > 4 * 65536 && top.type() == CV_8UC4)
        return run8Table<4, K>(out, top, base, opacity);
    if (!masked && top.total() > 4 * 65536 && top.type() == CV_8UC3)
        return run8Table<3, K>(out, top, base, opacity);
    switch (top.type()) {
    case CV_8UC3: run<uchar, 3, 3, K>(out, top, base, opacity, mask); break;
    case CV_16UC3: run<ushort, 3, 3, K>(out, top, base, opacity, mask); break;
    case CV_8UC4: run<uchar, 4, 3, K>(out, top, base, opacity, mask); break;
    default: break;
    }
}

} // namespace

// out must not share pixels with top or base, because it is filled with 255 before they are read.
// A matching buffer in out is reused; otherwise a new one is allocated.
void Blender::proc(cv::Mat &out, const cv::Mat &top, const cv::Mat &base, int mode, float opacity,
                   const cv::Mat &mask, bool resizeMask)
{
    // Differing sizes are reported and the top is passed on unblended, or out is left alone if the
    // top is empty.
    if (top.rows != base.rows || top.cols != base.cols) {
        std::cout << "ERROR - Blender::proc - input size inconsistent" << std::endl;
        if (top.total() > 0)
            top.copyTo(out);
        return;
    }
    cv::Mat useMask = mask;
    const bool maskGiven = mask.data && mask.total() > 0;
    // A mask of another size or type would be read out of bounds: it is resized or converted.
    if (maskGiven && (resizeMask || mask.rows != top.rows || mask.cols != top.cols))
        cv::resize(mask, useMask, cv::Size(top.cols, top.rows), 0, 0, cv::INTER_LINEAR);
    if (maskGiven && useMask.type() != CV_8UC1) {
        // grey keeps the old pixels alive while convertTo gives useMask a new buffer, so the
        // caller's mask is not changed. Of several channels only the first counts, and values
        // above 255 are clamped, not rescaled.
        cv::Mat grey = useMask.channels() > 1 ? cv::Mat() : useMask;
        if (useMask.channels() > 1)
            cv::extractChannel(useMask, grey, 0);
        grey.convertTo(useMask, CV_8U);
    }
    if (out.dims != 2 || out.rows != top.rows || out.cols != top.cols || out.type() != top.type() || !out.data)
        out.create(top.rows, top.cols, top.type());
    out.setTo(cv::Scalar::all(255));
    const int t = top.type();
    // Unsupported or differing types end here, with out filled with 255.
    if (base.type() != t || out.type() != t || (t != CV_8UC3 && t != CV_16UC3 && t != CV_8UC4))
        return;
    switch (mode) {
    case Multiply: dispatchLayout<MultiplyK>(out, top, base, opacity, useMask); break;
    case Screen: dispatchLayout<ScreenK>(out, top, base, opacity, useMask); break;
    case Overlay: dispatchLayout<OverlayK>(out, top, base, opacity, useMask); break;
    case SoftLight: dispatchLayout<SoftLightK>(out, top, base, opacity, useMask); break;
    case HardLight: dispatchLayout<HardLightK>(out, top, base, opacity, useMask); break;
    default:
        // Normal, and every number without a kernel of its own ("Color", "Luminosity").
        dispatchLayout<NormalK>(out, top, base, opacity, useMask);
        break;
    }
}
