/*
 * Converts rows of RGB pixels between two matrix-and-curve ICC profiles by table lookup, in 8 or
 * 16 bits per channel on either side. create does the costly work once: it checks profiles and
 * layouts, merges the two colorant matrices into one and tabulates the curves, or returns null for
 * a pair it does not handle. run then picks the sample types and runAs takes each pixel through
 * input curve, matrix and output curve. The tables are only read after create, so run keeps no
 * state between calls.
 */
#include "MatrixShaperTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Accepts interleaved 8 or 16 bit integer RGB in native byte order, not inverted, with at most one
// extra channel. step and order count samples, not bytes. The outputs may be partly filled when it
// returns false.
bool layoutInfo(cmsUInt32Number layout, bool &wide, int &step, int order[3])
{
    if (T_COLORSPACE(layout) != PT_RGB || T_CHANNELS(layout) != 3 || T_PLANAR(layout) || T_FLOAT(layout))
        return false;
    const int bytes = int(T_BYTES(layout));
    if (bytes != 1 && bytes != 2)
        return false;
    if (T_ENDIAN16(layout) || T_FLAVOR(layout))
        return false;
    wide = bytes == 2;
    step = 3 + int(T_EXTRA(layout));
    const bool swap = T_DOSWAP(layout);
    const bool extraFirst = T_EXTRA(layout) > 0 && swap != bool(T_SWAPFIRST(layout));
    // RGBA: R G B A; BGRA (DOSWAP | SWAPFIRST): B G R A.
    const int base = extraFirst ? 1 : 0;
    // DOSWAP alone with one extra channel gives base 1 and puts red, green and blue at 3, 2 and 1,
    // which is A B G R.
    for (int c = 0; c < 3; ++c)
        order[c] = base + (swap ? 2 - c : c);
    return T_EXTRA(layout) <= 1;
}

bool readMatrix(cmsHPROFILE h, double m[3][3])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(h, tags[c]));
        if (!xyz)
            return false;
        // Each colorant fills a column, so the matrix times linear RGB gives XYZ. The tag data
        // belongs to the profile and is not freed here.
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

bool invert(const double a[3][3], double out[3][3])
{
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // A determinant this near zero means the colorants do not span three dimensions, and dividing
    // by it would give useless numbers.
    if (std::fabs(det) < 1e-12)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row and column change places here, which gives the transposed cofactors an inverse
            // needs. Taking the indices cyclically also brings the right sign, so no alternating
            // factor appears.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
        }
    return true;
}

const cmsToneCurve *curve(cmsHPROFILE h, int c)
{
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    return static_cast<const cmsToneCurve *>(cmsReadTag(h, tags[c]));
}

} // namespace

std::unique_ptr<MatrixShaperTransform> MatrixShaperTransform::create(cmsHPROFILE from, cmsUInt32Number fromLayout,
                                                                     cmsHPROFILE to, cmsUInt32Number toLayout)
{
    if (!from || !to || cmsGetColorSpace(from) != cmsSigRgbData || cmsGetColorSpace(to) != cmsSigRgbData ||
        cmsGetPCS(from) != cmsSigXYZData || cmsGetPCS(to) != cmsSigXYZData || !cmsIsMatrixShaper(from) ||
        !cmsIsMatrixShaper(to))
        return nullptr;
    // Profiles with perceptual tables are left to Little CMS, which prefers those tables.
    if (cmsIsCLUT(from, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT) || cmsIsCLUT(to, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT))
        return nullptr;
    std::unique_ptr<MatrixShaperTransform> t(new MatrixShaperTransform);
    if (!layoutInfo(fromLayout, t->m_in16, t->m_inStep, t->m_inOrder) ||
        !layoutInfo(toLayout, t->m_out16, t->m_outStep, t->m_outOrder))
        return nullptr;

    const int inCodes = t->m_in16 ? 65536 : 256;
    const double outMax = t->m_out16 ? 65535.0 : 255.0;
    // The same handle on both sides needs no colour math, only a change of depth and channel
    // order. The output tables are then indexed by the input code itself: 8 bit 128 becomes 128 *
    // 65535 / 255 = 32896 in 16 bits. The input curves stay empty, so runAs must test m_direct
    // first.
    if (from == to) {
        t->m_direct = true;
        for (int c = 0; c < 3; ++c) {
            t->m_outCurve[c].resize(size_t(inCodes));
            for (int v = 0; v < inCodes; ++v)
                t->m_outCurve[c][size_t(v)] = uint16_t(std::lround(v * outMax / (inCodes - 1)));
        }
        return t;
    }

    double toXyz[3][3], toRgbOf[3][3], fromRgb[3][3];
    if (!readMatrix(from, toXyz) || !readMatrix(to, toRgbOf) || !invert(toRgbOf, fromRgb))
        return nullptr;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            // Source RGB to XYZ comes first, then XYZ to target RGB; as one product it costs a
            // single matrix step per pixel.
            for (int k = 0; k < 3; ++k)
                s += fromRgb[r][k] * toXyz[k][c];
            t->m_matrix[r][c] = float(s);
        }

    for (int c = 0; c < 3; ++c) {
        const cmsToneCurve *in = curve(from, c), *out = curve(to, c);
        if (!in || !out)
            return nullptr;
        // The profile's curve decodes to linear light, while the output needs the way back. The
        // reversed curve is a new object owned here, unlike in and out, and is freed at the end of
        // each round.
        cmsToneCurve *inverse = cmsReverseToneCurveEx(16384, out);
        if (!inverse)
            return nullptr;
        t->m_inCurve[c].resize(size_t(inCodes));
        for (int v = 0; v < inCodes; ++v)
            t->m_inCurve[c][size_t(v)] = cmsEvalToneCurveFloat(in, cmsFloat32Number(v / double(inCodes - 1)));
        // Sampled over sqrt(linear): fine steps for both gamma toes and linear toes.
        t->m_outSize = t->m_out16 ? 65536 : 16384;
        // One entry more than m_outSize, because a linear value of 1 gives the index m_outSize
        // itself.
        t->m_outCurve[c].resize(size_t(t->m_outSize) + 1);
        for (int i = 0; i <= t->m_outSize; ++i) {
            const double s = double(i) / t->m_outSize;
            // Entry i holds the code for linear (i / m_outSize) squared, the counterpart of the
            // square root in runAs. With 8 bit output, linear 0.25 has the root 0.5 and reads
            // entry 8192, which was computed from 0.5 * 0.5.
            const double v = cmsEvalToneCurveFloat(inverse, cmsFloat32Number(s * s));
            t->m_outCurve[c][size_t(i)] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * outMax));
        }
        cmsFreeToneCurve(inverse);
    }
    return t;
}

template <class In, class Out>
void MatrixShaperTransform::runAs(const In *src, Out *dst, int count) const
{
    const float *curve[3] = {m_inCurve[0].data(), m_inCurve[1].data(), m_inCurve[2].data()};
    const uint16_t *out[3] = {m_outCurve[0].data(), m_outCurve[1].data(), m_outCurve[2].data()};
    const float scale = float(m_outSize);
    const int i0 = m_inOrder[0], i1 = m_inOrder[1], i2 = m_inOrder[2];
    if (m_direct) {
        // The pointers are typed, so each step moves by whole samples. An extra channel in dst is
        // not written.
        for (int p = 0; p < count; ++p, src += m_inStep, dst += m_outStep)
            for (int c = 0; c < 3; ++c)
                dst[m_outOrder[c]] = Out(out[c][src[m_inOrder[c]]]);
        return;
    }
    for (int p = 0; p < count; ++p, src += m_inStep, dst += m_outStep) {
        const float r = curve[0][src[i0]], g = curve[1][src[i1]], b = curve[2][src[i2]];
        for (int c = 0; c < 3; ++c) {
            const float v = m_matrix[c][0] * r + m_matrix[c][1] * g + m_matrix[c][2] * b;
            // Colours outside the target's range give values below 0 or above 1. The clamp keeps
            // the root defined and the index within 0 to m_outSize, and adding 0.5 rounds to the
            // nearest entry.
            const int k = int(std::sqrt(std::clamp(v, 0.0f, 1.0f)) * scale + 0.5f);
            dst[m_outOrder[c]] = Out(out[c][k]);
        }
    }
}

// The buffers must hold samples of the depths given to create, with count in pixels. The tables
// were scaled to the output depth, so the narrowing to 8 bits in runAs loses nothing.
void MatrixShaperTransform::run(const void *src, void *dst, int count) const
{
    if (m_in16 && m_out16)
        runAs(static_cast<const uint16_t *>(src), static_cast<uint16_t *>(dst), count);
    else if (m_in16)
        runAs(static_cast<const uint16_t *>(src), static_cast<uint8_t *>(dst), count);
    else if (m_out16)
        runAs(static_cast<const uint8_t *>(src), static_cast<uint16_t *>(dst), count);
    else
        runAs(static_cast<const uint8_t *>(src), static_cast<uint8_t *>(dst), count);
}
