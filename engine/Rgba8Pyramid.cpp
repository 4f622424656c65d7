#include "Rgba8Pyramid.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace {

std::atomic<bool> g_enabled{true};

int reflect(int p, int len)
{
    return cv::borderInterpolate(p, len, cv::BORDER_REFLECT_101);
}

template <typename T>
T *scratch(std::vector<T> &v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
    return v.data();
}

// The kernels below are built for AVX2 and run only where usable() found it.
#define KV_AVX2 __attribute__((target("avx2")))

KV_AVX2 inline __m256i load(const void *p)
{
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

KV_AVX2 inline void store(void *p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i *>(p), v);
}

// A store of rows not read again soon goes past the cache where the address allows.
KV_AVX2 inline void put(uint8_t *p, __m256i v, bool streamed)
{
    if (streamed)
        _mm256_stream_si256(reinterpret_cast<__m256i *>(p), v);
    else
        store(p, v);
}

inline bool aligned(const void *p)
{
    return (reinterpret_cast<uintptr_t>(p) & 31) == 0;
}

KV_AVX2 inline __m256i widen(const uint8_t *p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

KV_AVX2 inline __m256i times6(__m256i v)
{
    return _mm256_add_epi16(_mm256_slli_epi16(v, 2), _mm256_slli_epi16(v, 1));
}

// (14 R + 46 G + 4 B) >> 6 of width RGBA pixels.
KV_AVX2 void lumaRow(const uint8_t *s, uint8_t *o, int width)
{
    const __m256i w = _mm256_set1_epi32(0x00042e0e); // bytes 14, 46, 4, 0
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const bool streamed = aligned(o);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(load(s + 4 * (x + 8 * k)), w), ones), 6);
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(p[0], p[1]), _mm256_packs_epi32(p[2], p[3]));
        put(o + x, _mm256_permutevar8x32_epi32(packed, order), streamed);
    }
    for (; x < width; ++x)
        o[x] = uint8_t((14 * s[4 * x] + 46 * s[4 * x + 1] + 4 * s[4 * x + 2]) >> 6);
}

// Weights 1 4 6 4 1 down five rows at byte offset off: four pixels of four channels.
KV_AVX2 inline __m256i columnSum(const uint8_t *const rows[5], int off)
{
    const __m256i a = widen(rows[0] + off), b = widen(rows[1] + off), c = widen(rows[2] + off),
                  d = widen(rows[3] + off), e = widen(rows[4] + off);
    return _mm256_add_epi16(_mm256_add_epi16(a, e),
                            _mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(b, d), 2), times6(c)));
}

// Half pixels x .. x + 3: padded pixels 2x .. 2x + 4 with weights 1 4 6 4 1, rounded.
KV_AVX2 inline __m256i rowSum(const uint16_t *E, const uint16_t *O, int x)
{
    const __m256i e0 = load(E + 4 * x), e1 = load(E + 4 * x + 4), e2 = load(E + 4 * x + 8);
    const __m256i o = _mm256_add_epi16(load(O + 4 * x), load(O + 4 * x + 4));
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(e0, e2), _mm256_add_epi16(_mm256_slli_epi16(o, 2), times6(e1)));
    return _mm256_srli_epi16(_mm256_add_epi16(s, _mm256_set1_epi16(128)), 8);
}

KV_AVX2 void downRowsAvx2(const cv::Mat &src, int r0, int r1, cv::Mat &half, cv::Mat &y)
{
    const int W = src.cols, H = src.rows, hw = half.cols;
    // Vertical sums of the row padded by two pixels each side (pixel j is padded pixel j + 2),
    // split into the even (E) and odd (O) padded pixels, four 16-bit channels a pixel.
    const size_t eoPx = size_t(W + 4) / 2 + 16;
    thread_local std::vector<uint16_t> eBuf, oBuf;
    uint16_t *E = scratch(eBuf, 4 * eoPx), *O = scratch(oBuf, 4 * eoPx);
    auto at = [&](int p) { return (p & 1 ? O : E) + 4 * (p / 2); };
    for (int i = r0; i < r1; ++i) {
        const uint8_t *rows[5];
        for (int k = 0; k < 5; ++k)
            rows[k] = src.ptr<uint8_t>(reflect(2 * i - 2 + k, H));
        int j = 0;
        for (; j + 8 <= W; j += 8) {
            const __m256i a = columnSum(rows, 4 * j), b = columnSum(rows, 4 * j + 16);
            store(E + 4 * (j / 2 + 1), _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8));
            store(O + 4 * (j / 2 + 1), _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), 0xD8));
        }
        for (; j < W; ++j)
            for (int c = 0; c < 4; ++c) {
                const int o = 4 * j + c;
                at(j + 2)[c] = uint16_t(rows[0][o] + rows[4][o] + 4 * (rows[1][o] + rows[3][o]) + 6 * rows[2][o]);
            }
        for (int p : {0, 1, W + 2, W + 3})
            std::memcpy(at(p), at(reflect(p - 2, W) + 2), 4 * sizeof(uint16_t));

        uint8_t *dst = half.ptr<uint8_t>(i);
        const bool streamed = aligned(dst);
        int x = 0;
        for (; x + 8 <= hw; x += 8)
            put(dst + 4 * x, _mm256_permute4x64_epi64(_mm256_packus_epi16(rowSum(E, O, x), rowSum(E, O, x + 4)), 0xD8),
                streamed);
        for (; x < hw; ++x)
            for (int c = 0; c < 4; ++c) {
                const int s = E[4 * x + c] + E[4 * x + 8 + c] + 4 * (O[4 * x + c] + O[4 * x + 4 + c]) +
                              6 * E[4 * x + 4 + c];
                dst[4 * x + c] = uint8_t((s + 128) >> 8);
            }

        for (int r = 2 * i; r < std::min(2 * i + 2, H); ++r)
            lumaRow(src.ptr<uint8_t>(r), y.ptr<uint8_t>(r), W);
    }
    _mm_sfence();
}

// Puts the luma Y back into the upsampled R, G, B of c (16-bit, one pixel a lane), in place.
KV_AVX2 inline void restore(__m256i *c, __m256i Y)
{
    const __m256i lum = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c[0], _mm256_set1_epi16(14)),
                                          _mm256_mullo_epi16(c[1], _mm256_set1_epi16(46))),
                         _mm256_slli_epi16(c[2], 2)),
        6);
    const __m256i dR = _mm256_sub_epi16(c[0], lum), dB = _mm256_sub_epi16(c[2], lum);
    // G = Y - round((7 dR + 2 dB) / 23), as Y - 0.3043478 dR - 0.08695652 dB rounds: the quotient
    // of n = 2 (7 dR + 2 dB) + 23 + 4600 in [33, 9213] by 46, less 100.
    const __m256i e = _mm256_add_epi16(_mm256_mullo_epi16(dR, _mm256_set1_epi16(7)), _mm256_slli_epi16(dB, 1));
    const __m256i n = _mm256_add_epi16(_mm256_slli_epi16(e, 1), _mm256_set1_epi16(4623));
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(22796)), 4);
    c[1] = _mm256_add_epi16(_mm256_sub_epi16(Y, q), _mm256_set1_epi16(100));
    c[0] = _mm256_add_epi16(Y, dR);
    c[2] = _mm256_add_epi16(Y, dB);
}

// Half row s (hw RGBA pixels) as R, G, B, A planes of n bytes (a multiple of 32) at p.
KV_AVX2 void toPlanes(const uint8_t *s, int hw, int n, uint8_t *p)
{
    const __m256i shuf = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                          9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    alignas(32) uint8_t last[128];
    for (int x = 0; x < n; x += 32) {
        const uint8_t *from = s + 4 * x;
        if (x + 32 > hw) {
            std::memset(last, 0, sizeof last);
            std::memcpy(last, from, size_t(4) * (hw - x));
            from = last;
        }
        __m256i v[4]; // R, G, B, A of eight pixels as four quadwords
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(load(from + 32 * k), shuf), order);
        const __m256i t0 = _mm256_unpacklo_epi64(v[0], v[1]), t1 = _mm256_unpackhi_epi64(v[0], v[1]);
        const __m256i t2 = _mm256_unpacklo_epi64(v[2], v[3]), t3 = _mm256_unpackhi_epi64(v[2], v[3]);
        store(p + x, _mm256_permute2x128_si256(t0, t2, 0x20));
        store(p + n + x, _mm256_permute2x128_si256(t1, t3, 0x20));
        store(p + 2 * n + x, _mm256_permute2x128_si256(t0, t2, 0x31));
        store(p + 3 * n + x, _mm256_permute2x128_si256(t1, t3, 0x31));
    }
}

// One output row from the vertical sums V (four planes stride apart, one pad before each): the
// step along the row, rounded, with the luma Y put back, written as W pixels at d.
KV_AVX2 void emitRow(const int16_t *V, int stride, int hw, const uint8_t *Y, uint8_t *d, int W, bool bgra)
{
    const __m256i r32 = _mm256_set1_epi16(32), low = _mm256_set1_epi16(0xff);
    alignas(32) uint8_t yTail[32];
    alignas(32) uint8_t dTail[128];
    const bool streamed = aligned(d);
    for (int x = 0; x < hw; x += 16) { // half pixels x .. x + 15: output pixels 2x .. 2x + 31
        __m256i ce[4], co[4];
        for (int c = 0; c < 4; ++c) {
            const int16_t *p = V + c * stride + 1 + x;
            const __m256i prev = load(p - 1), cur = load(p), next = load(p + 1);
            ce[c] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(prev, next), _mm256_add_epi16(times6(cur), r32)), 6);
            co[c] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(cur, next), 2), r32), 6);
        }
        const bool tail = 2 * x + 32 > W;
        const uint8_t *ys = Y + 2 * x;
        if (tail) {
            std::memset(yTail, 0, sizeof yTail);
            std::memcpy(yTail, ys, size_t(W - 2 * x));
            ys = yTail;
        }
        const __m256i yv = load(ys);
        restore(ce, _mm256_and_si256(yv, low));
        restore(co, _mm256_srli_epi16(yv, 8));
        __m256i ch[4];
        for (int c = 0; c < 4; ++c)
            ch[c] = _mm256_packus_epi16(_mm256_unpacklo_epi16(ce[c], co[c]), _mm256_unpackhi_epi16(ce[c], co[c]));
        const __m256i R = ch[bgra ? 2 : 0], G = ch[1], B = ch[bgra ? 0 : 2], A = ch[3];
        const __m256i rgLo = _mm256_unpacklo_epi8(R, G), rgHi = _mm256_unpackhi_epi8(R, G);
        const __m256i baLo = _mm256_unpacklo_epi8(B, A), baHi = _mm256_unpackhi_epi8(B, A);
        const __m256i q0 = _mm256_unpacklo_epi16(rgLo, baLo), q1 = _mm256_unpackhi_epi16(rgLo, baLo);
        const __m256i q2 = _mm256_unpacklo_epi16(rgHi, baHi), q3 = _mm256_unpackhi_epi16(rgHi, baHi);
        const __m256i o0 = _mm256_permute2x128_si256(q0, q1, 0x20), o1 = _mm256_permute2x128_si256(q2, q3, 0x20),
                      o2 = _mm256_permute2x128_si256(q0, q1, 0x31), o3 = _mm256_permute2x128_si256(q2, q3, 0x31);
        uint8_t *to = d + 8 * x;
        if (tail) {
            store(dTail, o0);
            store(dTail + 32, o1);
            store(dTail + 64, o2);
            store(dTail + 96, o3);
            std::memcpy(to, dTail, size_t(4) * (W - 2 * x));
        } else {
            put(to, o0, streamed);
            put(to + 32, o1, streamed);
            put(to + 64, o2, streamed);
            put(to + 96, o3, streamed);
        }
    }
}

KV_AVX2 void upRowsAvx2(const cv::Mat &half, const cv::Mat &yPlane, int r0, int r1, cv::Mat &out, bool bgra)
{
    const int hw = half.cols, hh = half.rows, W = out.cols, H = out.rows;
    const int n = (hw + 31) & ~31;
    // Three half rows as R, G, B, A planes of n bytes, at slot row % 3.
    thread_local std::vector<uint8_t> planarBuf;
    uint8_t *planar = scratch(planarBuf, size_t(12) * n);
    int held[3] = {-1, -1, -1};
    auto planes = [&](int row) -> const uint8_t * {
        uint8_t *p = planar + size_t(row % 3) * 4 * n;
        if (held[row % 3] != row) {
            held[row % 3] = row;
            toPlanes(half.ptr<uint8_t>(row), hw, n, p);
        }
        return p;
    };
    // Vertical sums of the even and odd output rows, planar, with one pad before each plane.
    const int stride = n + 48;
    thread_local std::vector<int16_t> veBuf, voBuf;
    int16_t *VE = scratch(veBuf, size_t(4) * stride), *VO = scratch(voBuf, size_t(4) * stride);
    for (int yy = r0; yy < r1; ++yy) {
        const uint8_t *a = planes(reflect(2 * yy - 2, 2 * hh) / 2);
        const uint8_t *b = planes(yy);
        const uint8_t *c = planes(reflect(2 * yy + 2, 2 * hh) / 2);
        for (int ch = 0; ch < 4; ++ch) {
            int16_t *ve = VE + ch * stride + 1, *vo = VO + ch * stride + 1;
            for (int x = 0; x < n; x += 16) {
                const __m256i A = widen(a + ch * n + x), B = widen(b + ch * n + x), C = widen(c + ch * n + x);
                store(ve + x, _mm256_add_epi16(_mm256_add_epi16(A, C), times6(B)));
                store(vo + x, _mm256_slli_epi16(_mm256_add_epi16(B, C), 2));
            }
            // Beyond the last pixel the step up sees it again; before the first, the second.
            ve[hw] = ve[hw - 1];
            vo[hw] = vo[hw - 1];
            ve[-1] = ve[1];
            vo[-1] = vo[1];
        }
        if (2 * yy + 1 < H) {
            emitRow(VE, stride, hw, yPlane.ptr<uint8_t>(2 * yy), out.ptr<uint8_t>(2 * yy), W, bgra);
            emitRow(VO, stride, hw, yPlane.ptr<uint8_t>(2 * yy + 1), out.ptr<uint8_t>(2 * yy + 1), W, bgra);
        } else {
            // The last row of an odd height takes the odd row's sums, as cv::pyrUp does.
            emitRow(VO, stride, hw, yPlane.ptr<uint8_t>(2 * yy), out.ptr<uint8_t>(2 * yy), W, bgra);
        }
    }
    _mm_sfence();
}

} // namespace

bool Rgba8Pyramid::usable(const cv::Size &full)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && g_enabled.load(std::memory_order_relaxed) && full.width >= 64 && full.height >= 4;
}

void Rgba8Pyramid::setEnabled(bool on)
{
    g_enabled.store(on);
}

void Rgba8Pyramid::downRows(const cv::Mat &src, int r0, int r1, cv::Mat &half, cv::Mat &y)
{
    CV_Assert(src.type() == CV_8UC4 && half.type() == CV_8UC4 && y.type() == CV_8UC1 && usable(src.size()));
    CV_Assert(half.cols == (src.cols + 1) / 2 && half.rows == (src.rows + 1) / 2 && y.size() == src.size());
    downRowsAvx2(src, r0, r1, half, y);
}

void Rgba8Pyramid::upRows(const cv::Mat &half, const cv::Mat &y, int r0, int r1, cv::Mat &out, bool bgra)
{
    CV_Assert(half.type() == CV_8UC4 && out.type() == CV_8UC4 && y.type() == CV_8UC1 && usable(out.size()));
    CV_Assert(half.cols == (out.cols + 1) / 2 && half.rows == (out.rows + 1) / 2 && y.size() == out.size());
    upRowsAvx2(half, y, r0, r1, out, bgra);
}
