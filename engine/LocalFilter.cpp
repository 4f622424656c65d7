#include "LocalFilter.h"

#include "RowBands.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Horizontal expansion of one coarse row c (cw values) to W values (W >= 4).
void expandRowH(const ushort *c, int cw, ushort *s, int W)
{
    for (int j = 1; 2 * j <= W - 1; ++j)
        s[2 * j] = ushort(c[j - 1] / 2 + c[j] / 2);
    for (int j = 1; 2 * j + 2 <= W - 1; ++j)
        s[2 * j + 1] = ushort(s[2 * j] / 4 + s[2 * j + 2] / 4 + c[j] / 2);
    s[0] = s[2];
    s[1] = ushort(c[0] / 2 + 2 * (s[2] / 4));
    if (W % 2) {
        s[W - 1] = s[W - 3];
        s[W - 2] = ushort(s[W - 3] / 2 + c[cw - 1] / 2);
    } else {
        s[W - 1] = ushort(c[cw - 1] / 2 + s[W - 2] / 2);
    }
}

inline void half2(const ushort *a, const ushort *b, ushort *o, int n)
{
    for (int x = 0; x < n; ++x)
        o[x] = ushort(a[x] / 2 + b[x] / 2);
}

inline void quarter3(const ushort *a, const ushort *b, const ushort *c, ushort *o, int n)
{
    for (int x = 0; x < n; ++x)
        o[x] = ushort(a[x] / 4 + b[x] / 2 + c[x] / 4);
}

// Vertical expansion: fine row y of height H from the horizontally expanded coarse rows R.
// t1, t2 are scratch rows of W values; the row is written to out.
void expandRowV(const cv::Mat &R, int H, int y, ushort *t1, ushort *t2, ushort *out)
{
    const int W = R.cols;
    auto r = [&](int k) { return R.ptr<ushort>(k); };
    auto e = [&](int m, ushort *dst) { half2(r(m - 1), r(m), dst, W); };
    if (y == 0) {
        e(1, out);
    } else if (y == 1) {
        e(1, t1);
        half2(r(0), t1, out, W);
    } else if (H % 2 == 0 && y == H - 1) {
        e(H / 2 - 1, t1);
        half2(t1, r(H / 2 - 1), out, W);
    } else if (H % 2 == 1 && y == H - 1) {
        e((H - 3) / 2, out);
    } else if (H % 2 == 1 && y == H - 2) {
        e((H - 3) / 2, t1);
        half2(r((H - 3) / 2), t1, out, W);
    } else if (y % 2 == 0) {
        e(y / 2, out);
    } else {
        const int k = (y - 1) / 2;
        e(k, t1);
        e(k + 1, t2);
        quarter3(t1, r(k), t2, out, W);
    }
}

// Rows [begin, end); empty when end <= begin.
struct RowRange
{
    int begin = 0, end = 0;
    bool empty() const { return end <= begin; }
    RowRange operator|(const RowRange &o) const
    {
        if (empty())
            return o;
        if (o.empty())
            return *this;
        return {std::min(begin, o.begin), std::max(end, o.end)};
    }
    RowRange clamped(int rows) const { return {std::max(0, begin), std::min(rows, end)}; }
};

// Expands coarse to size and hands fine rows [fine.begin, fine.end) to fn(y, row), in row bands.
// Only the coarse rows those fine rows depend on are read.
template <typename RowFn>
void expandRows(const cv::Mat &coarse, const cv::Size &size, std::vector<ushort> &scratch, RowRange fine, RowFn &&fn)
{
    const int W = size.width, H = size.height;
    CV_Assert(coarse.type() == CV_16UC1 && W >= 4 && H >= 4 && coarse.cols == (W + 1) / 2 &&
              coarse.rows == (H + 1) / 2);
    fine = fine.clamped(H);
    if (fine.empty())
        return;
    const size_t need = size_t(coarse.rows) * size_t(W);
    if (scratch.size() < need)
        scratch.resize(need);
    cv::Mat R(coarse.rows, W, CV_16U, scratch.data());
    const RowRange c = RowRange{fine.begin / 2 - 2, fine.end / 2 + 2}.clamped(coarse.rows);
    forRowBands(c.end - c.begin, [&](int y0, int y1) {
        for (int y = c.begin + y0; y < c.begin + y1; ++y)
            expandRowH(coarse.ptr<ushort>(y), coarse.cols, R.ptr<ushort>(y), W);
    });
    forRowBands(fine.end - fine.begin, [&](int y0, int y1) {
        std::vector<ushort> buf(size_t(W) * 3);
        for (int y = fine.begin + y0; y < fine.begin + y1; ++y) {
            expandRowV(R, H, y, buf.data(), buf.data() + W, buf.data() + 2 * W);
            fn(y, buf.data() + 2 * W);
        }
    });
}

template <typename RowFn>
void expandRows(const cv::Mat &coarse, const cv::Size &size, std::vector<ushort> &scratch, RowFn &&fn)
{
    expandRows(coarse, size, scratch, RowRange{0, size.height}, fn);
}

// Horizontal reduction of one input row x (w values) to ceil(w/2) values.
inline void reduceRowH(const ushort *x, int w, ushort *h)
{
    const int w2 = (w + 1) / 2;
    for (int j = 0; j < w2 - 1; ++j)
        h[j] = ushort(x[2 * j] / 4 + x[2 * j + 1] / 2 + x[2 * j + 2] / 4);
    h[w2 - 1] = ushort(x[w - 2] / 2 + x[w - 1] / 2);
}

inline ushort sat16(int v)
{
    return ushort(std::min(65535, std::max(0, v)));
}

} // namespace

struct LocalFilter::Interp
{
    int m;                              // interval origin being filled
    float s;                            // reference spacing
    const std::vector<cv::Mat> *G;      // input Gaussian pyramid
    const std::vector<cv::Mat> *index;  // clamped interval origin per coefficient
    const std::vector<cv::Mat> *D;      // pyramid of reference m
    std::vector<cv::Mat> *O;            // output pyramid

    // Coefficient of pixel x of level j, row y, given C (reference m + 1) for the row.
    void row(int j, int y, const ushort *C, int cols) const
    {
        const ushort *idx = (*index)[size_t(j)].ptr<ushort>(y);
        const ushort *g = (*G)[size_t(j)].ptr<ushort>(y);
        const ushort *d = (*D)[size_t(j)].ptr<ushort>(y);
        ushort *o = (*O)[size_t(j)].ptr<ushort>(y);
        int x = 0;
#if CV_SIMD128
        // Eight coefficients at a time with the scalar arithmetic; only those of interval m are stored.
        const cv::v_uint16x8 vm = cv::v_setall_u16(ushort(m));
        const cv::v_float32x4 vs = cv::v_setall_f32(s), fm = cv::v_setall_f32(float(m)), one = cv::v_setall_f32(1.f);
        auto lerp = [&](const cv::v_uint32x4 &gv, const cv::v_uint32x4 &dv, const cv::v_uint32x4 &cv_) {
            const cv::v_float32x4 df = cv::v_cvt_f32(cv::v_reinterpret_as_s32(dv));
            const cv::v_float32x4 cf = cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv_));
            const cv::v_float32x4 t = cv::v_min(one, cv::v_cvt_f32(cv::v_reinterpret_as_s32(gv)) / vs - fm);
            return cv::v_trunc(df + t * (cf - df));
        };
        for (; x + 8 <= cols; x += 8) {
            const cv::v_uint16x8 mask = cv::v_load(idx + x) == vm;
            if (!cv::v_check_any(mask))
                continue;
            cv::v_uint32x4 g0, g1, d0, d1, c0, c1;
            cv::v_expand(cv::v_load(g + x), g0, g1);
            cv::v_expand(cv::v_load(d + x), d0, d1);
            cv::v_expand(cv::v_load(C + x), c0, c1);
            const cv::v_uint16x8 v = cv::v_pack_u(lerp(g0, d0, c0), lerp(g1, d1, c1));
            cv::v_store(o + x, cv::v_select(mask, v, cv::v_load(o + x)));
        }
#endif
        for (; x < cols; ++x) {
            if (idx[x] != m)
                continue;
            const float t = std::min(1.f, float(g[x]) / s - float(m));
            o[x] = ushort(float(d[x]) + t * (float(C[x]) - float(d[x])));
        }
    }
};

LocalFilter::LocalFilter(int levels_, int K) : levels(levels_), levelCount(K), table(65536, 32768) {}

LocalFilter::~LocalFilter() = default;

void recursiveGaussian1D(ushort *data, int n, float sigma, int passes)
{
    if (!data || n < 1 || !(sigma > 0.f) || !std::isfinite(sigma) || passes <= 0)
        return;
    std::vector<float> r(data, data + n);
    const double lambda = double(sigma * sigma) / (2.0 * passes);
    const double nuD = (1.0 + 2.0 * lambda - std::sqrt(1.0 + 4.0 * lambda)) / (2.0 * lambda);
    const float nu = float(nuD);
    const float b = float(1.0 / (1.0 - nuD));
    const float scale = float(std::pow(nuD / lambda, passes));
    for (int p = 0; p < passes; ++p) {
        r[0] *= b;
        for (int i = 1; i < n; ++i)
            r[size_t(i)] += nu * r[size_t(i - 1)];
        r[size_t(n - 1)] *= b;
        for (int i = n - 2; i >= 0; --i)
            r[size_t(i)] += nu * r[size_t(i + 1)];
    }
    for (int i = 0; i < n; ++i) {
        const float v = std::trunc(r[size_t(i)] * scale);
        data[i] = ushort(std::min(65535.f, std::max(0.f, v)));
    }
}

void LocalFilter::setRemapCurve(int K, float pivot, float power, float slope, float knee)
{
    pivot = std::max(pivot, 1e-4f);
    for (int i = 0; i <= 32767; ++i) {
        const float e = float(i) / 32767.f;
        float f;
        if (e >= pivot) {
            f = (e - pivot) * slope + pivot;
        } else if (power < 1.f && e < knee) {
            const float g = std::pow(e / pivot, power);
            const float h = e / knee;
            f = pivot * (g * h + (e / pivot) * (1.f - h));
        } else {
            f = pivot * std::pow(e / pivot, power);
        }
        table[size_t(32768 + i)] = cv::saturate_cast<ushort>(cvRound(f * 32767.f + 32768.f - float(i)));
    }
    table[32768] = 32768;
    for (int k = 1; k <= 32766; ++k)
        table[size_t(32768 - k)] = ushort((65536 - table[size_t(32768 + k)]) % 65536);
    table[1] = table[2];
    table[0] = table[1];
    recursiveGaussian1D(table.data(), 65536, 24575.25f / float(levelCount), 3);
    levelCount = K;
}

namespace {

// Output rows [rows.begin, rows.end) of one reduction of src into out (already of the reduced size).
void reduceRows(const cv::Mat &src, cv::Mat &out, RowRange rows)
{
    const int w = src.cols, h = src.rows, w2 = (w + 1) / 2, h2 = (h + 1) / 2;
    rows = rows.clamped(h2);
    if (rows.empty())
        return;
    forRowBands(rows.end - rows.begin, [&](int b0, int b1) {
        const int i0 = rows.begin + b0, i1 = rows.begin + b1;
        std::vector<ushort> buf(size_t(w2) * 3);
        ushort *a = buf.data(), *b = a + w2, *c = b + w2;
        bool haveA = false;
        for (int i = i0; i < i1; ++i) {
            ushort *o = out.ptr<ushort>(i);
            if (i == h2 - 1) {
                reduceRowH(src.ptr<ushort>(h - 1), w, a);
                reduceRowH(src.ptr<ushort>(h - 2), w, b);
                half2(a, b, o, w2);
                const ushort *xl = src.ptr<ushort>(h - 1), *xp = src.ptr<ushort>(h - 2);
                o[w2 - 1] = ushort(xl[w - 1] / 4 + xp[w - 1] / 4 + xp[w - 2] / 4 + xl[w - 2] / 4);
                break;
            }
            if (!haveA)
                reduceRowH(src.ptr<ushort>(2 * i), w, a);
            reduceRowH(src.ptr<ushort>(2 * i + 1), w, b);
            reduceRowH(src.ptr<ushort>(2 * i + 2), w, c);
            quarter3(a, b, c, o, w2);
            std::swap(a, c);
            haveA = true;
        }
    });
}

} // namespace

void LocalFilter::reduce(const cv::Mat &src, cv::Mat &dst)
{
    CV_Assert(src.type() == CV_16UC1 && src.cols >= 2 && src.rows >= 2);
    CV_Assert(dst.data != src.data);
    dst.create((src.rows + 1) / 2, (src.cols + 1) / 2, CV_16U);
    cv::Mat out = dst;
    reduceRows(src, out, RowRange{0, out.rows});
}

void LocalFilter::expand(const cv::Mat &coarse, cv::Mat &fine, const cv::Size &size)
{
    cv::Mat out(size, CV_16U);
    std::vector<ushort> scratch;
    expandRows(coarse, size, scratch, [&](int y, const ushort *row) {
        std::copy(row, row + size.width, out.ptr<ushort>(y));
    });
    fine = out;
}

void LocalFilter::laplacian(const cv::Mat &g, const cv::Mat &next, cv::Mat &lap)
{
    cv::Mat out(g.size(), CV_16U);
    std::vector<ushort> scratch;
    expandRows(next, g.size(), scratch, [&](int y, const ushort *e) {
        const ushort *gp = g.ptr<ushort>(y);
        ushort *o = out.ptr<ushort>(y);
        for (int x = 0; x < g.cols; ++x)
            o[x] = sat16(int(gp[x]) - int(e[x]) + 32768);
    });
    lap = out;
}

// P[0] holds the (remapped) base image on entry. Reduces, then turns every level but the top into
// its Laplacian in place; with interp, also fills the output coefficients of the interval interp->m.
// Rows of one reference pyramid that are needed: per level, the Laplacian rows (those holding a
// coefficient that interpolates with this reference) and the Gaussian rows they depend on.
struct LocalFilter::Plan
{
    std::vector<RowRange> lap, gauss;
};

// P[0] holds the (remapped) base image on entry, at least on the plan's level-0 Gaussian rows.
// Reduces, then turns every level but the top into its Laplacian in place; with interp, also fills
// the output coefficients of the interval interp->m. Without a plan every row is built.
void LocalFilter::buildPyramid(std::vector<cv::Mat> &P, std::vector<ushort> &scratch, const Interp *interp,
                               const Plan *plan)
{
    const int n = int(P.size());
    for (int j = 1; j < n; ++j) {
        const cv::Mat &src = P[size_t(j - 1)];
        P[size_t(j)].create((src.rows + 1) / 2, (src.cols + 1) / 2, CV_16U);
        reduceRows(src, P[size_t(j)], plan ? plan->gauss[size_t(j)] : RowRange{0, P[size_t(j)].rows});
    }
    for (int j = 0; j < n - 1; ++j) {
        cv::Mat &L = P[size_t(j)];
        const RowRange rows = plan ? plan->lap[size_t(j)] : RowRange{0, L.rows};
        expandRows(P[size_t(j + 1)], L.size(), scratch, rows, [&](int y, const ushort *e) {
            ushort *l = L.ptr<ushort>(y);
            for (int x = 0; x < L.cols; ++x)
                l[x] = sat16(int(l[x]) - int(e[x]) + 32768);
            if (interp)
                interp->row(j, y, l, L.cols);
        });
    }
    if (interp) {
        const cv::Mat &top = P[size_t(n - 1)];
        const RowRange rows = (plan ? plan->lap[size_t(n - 1)] : RowRange{0, top.rows}).clamped(top.rows);
        forRowBands(rows.end - rows.begin, [&](int y0, int y1) {
            for (int y = rows.begin + y0; y < rows.begin + y1; ++y)
                interp->row(n - 1, y, top.ptr<ushort>(y), top.cols);
        });
    }
}

// Interval origin per coefficient of every level of G, clamped to the last interval so the top of the
// range (local levels from (K - 1) s up to white) is remapped continuously, with the smallest and
// largest origin of each row.
struct LocalFilter::Intervals
{
    std::vector<cv::Mat> index;
    std::vector<std::vector<int>> rowLo, rowHi;
};

LocalFilter::Intervals LocalFilter::intervalsOf(const std::vector<cv::Mat> &G, int K, float s)
{
    const size_t n = G.size();
    Intervals iv;
    iv.index.resize(n);
    iv.rowLo.resize(n);
    iv.rowHi.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const cv::Mat &g = G[j];
        cv::Mat &ix = iv.index[j];
        ix.create(g.size(), CV_16U);
        iv.rowLo[j].assign(size_t(g.rows), 0);
        iv.rowHi[j].assign(size_t(g.rows), 0);
        forRowBands(g.rows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const ushort *gp = g.ptr<ushort>(y);
                ushort *ip = ix.ptr<ushort>(y);
                int lo = K, hi = -1;
                for (int x = 0; x < g.cols; ++x) {
                    const int m = std::min(int(float(gp[x]) / s), K - 2);
                    ip[x] = ushort(m);
                    lo = std::min(lo, m);
                    hi = std::max(hi, m);
                }
                iv.rowLo[j][size_t(y)] = lo;
                iv.rowHi[j][size_t(y)] = hi;
            }
        });
    }
    return iv;
}

// Reference k is interpolated with by the coefficients of intervals k - 1 and k: only the rows
// holding those, and the rows they are computed from, are built.
LocalFilter::Plan LocalFilter::planFor(int k, const Intervals &iv, const std::vector<cv::Mat> &G)
{
    const int n = int(G.size());
    Plan plan;
    plan.lap.resize(size_t(n));
    plan.gauss.resize(size_t(n));
    for (int j = 0; j < n; ++j) {
        RowRange r;
        const std::vector<int> &lo = iv.rowLo[size_t(j)], &hi = iv.rowHi[size_t(j)];
        for (int y = 0; y < int(lo.size()); ++y) {
            if (lo[size_t(y)] <= k && hi[size_t(y)] >= k - 1) {
                if (r.empty())
                    r.begin = y;
                r.end = y + 1;
            }
        }
        plan.lap[size_t(j)] = r;
    }
    std::vector<RowRange> direct(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        direct[size_t(j)] = plan.lap[size_t(j)];
        const RowRange &below = plan.lap[size_t(std::max(0, j - 1))];
        if (j > 0 && !below.empty())
            direct[size_t(j)] = direct[size_t(j)] | RowRange{below.begin / 2 - 2, below.end / 2 + 2};
        direct[size_t(j)] = direct[size_t(j)].clamped(G[size_t(j)].rows);
    }
    plan.gauss[size_t(n - 1)] = direct[size_t(n - 1)];
    for (int j = n - 2; j >= 0; --j) {
        const RowRange &above = plan.gauss[size_t(j + 1)];
        RowRange r = direct[size_t(j)];
        if (!above.empty())
            r = r | RowRange{2 * above.begin - 1, 2 * above.end + 2};
        plan.gauss[size_t(j)] = r.clamped(G[size_t(j)].rows);
    }
    return plan;
}

// Rows of Y remapped through the detail table about the level of reference o into dst.
static void remapRows(const std::vector<ushort> &table, int o, float s, const cv::Mat &Y, cv::Mat &dst,
                      RowRange rows, std::vector<ushort> &lut)
{
    dst.create(Y.size(), CV_16U);
    if (rows.empty())
        return;
    const int t = std::min(0, int(float(o) * s * 0.5f + 0.5f - 32768.f));
    for (int w = 0; w < 65536; ++w)
        lut[size_t(w)] = sat16(w + 2 * (int(table[size_t(w / 2 - t)]) - 32768));
    forRowBands(rows.end - rows.begin, [&](int y0, int y1) {
        for (int y = rows.begin + y0; y < rows.begin + y1; ++y) {
            const ushort *src = Y.ptr<ushort>(y);
            ushort *d = dst.ptr<ushort>(y);
            for (int x = 0; x < Y.cols; ++x)
                d[x] = lut[src[x]];
        }
    });
}

// Fills the output pyramid O (n levels) of Y by interpolating between the reference pyramids,
// two of which are alive at a time.
void LocalFilter::interpolatePyramid(const cv::Mat &Y, std::vector<cv::Mat> &O, std::vector<ushort> &scratch)
{
    const int n = int(O.size()), K = levelCount;
    std::vector<cv::Mat> G(static_cast<size_t>(n));
    G[0] = Y;
    for (int j = 1; j < n; ++j)
        reduce(G[size_t(j - 1)], G[size_t(j)]);
    const float s = contrast * 65535.f / float(K);
    const Intervals iv = intervalsOf(G, K, s);
    for (int j = 0; j < n; ++j)
        O[size_t(j)].create(G[size_t(j)].size(), CV_16U);

    std::vector<cv::Mat> P[2] = {std::vector<cv::Mat>(size_t(n)), std::vector<cv::Mat>(size_t(n))};
    std::vector<ushort> lut(65536);
    const Plan first = planFor(0, iv, G);
    remapRows(table, 0, s, Y, P[0][0], first.gauss[0], lut);
    buildPyramid(P[0], scratch, nullptr, &first);
    for (int m = 0; m <= K - 2; ++m) {
        std::vector<cv::Mat> &C = P[(m + 1) % 2];
        const Plan plan = planFor(m + 1, iv, G);
        remapRows(table, m + 1, s, Y, C[0], plan.gauss[0], lut);
        const Interp interp{m, s, &G, &iv.index, &P[m % 2], &O};
        buildPyramid(C, scratch, &interp, &plan);
    }
}

// Sums the Laplacian pyramid O back into one image.
cv::Mat LocalFilter::collapse(const std::vector<cv::Mat> &O, std::vector<ushort> &scratch)
{
    cv::Mat R = O.back();
    for (int j = int(O.size()) - 2; j >= 0; --j) {
        const cv::Mat &Lj = O[size_t(j)];
        cv::Mat next(Lj.size(), CV_16U);
        expandRows(R, Lj.size(), scratch, [&](int y, const ushort *e) {
            const ushort *l = Lj.ptr<ushort>(y);
            ushort *o = next.ptr<ushort>(y);
            for (int x = 0; x < Lj.cols; ++x)
                o[x] = sat16(int(l[x]) + int(e[x]) - 32768);
        });
        R = next;
    }
    return R;
}

void LocalFilter::apply(const cv::Mat &in, cv::Mat &out)
{
    CV_Assert(in.type() == CV_16UC1);
    if (in.rows < 2 || in.cols < 2) {
        // No pyramid fits: nothing to filter.
        in.copyTo(out);
        return;
    }
    cv::Mat Y;
    in.convertTo(Y, CV_16U, contrast, (1.0 - contrast) * 32768.0);

    const int minSide = std::min(Y.rows, Y.cols);
    int n = 0;
    while ((int64_t(2) << n) <= minSide)
        ++n;
    levels = n;

    std::vector<ushort> scratch;
    std::vector<cv::Mat> O(static_cast<size_t>(n));
    if (levelCount < 2) {
        // No interval to interpolate: the output pyramid is the input's.
        O[0] = Y.clone();
        buildPyramid(O, scratch, nullptr, nullptr);
    } else {
        interpolatePyramid(Y, O, scratch);
    }
    collapse(O, scratch).convertTo(out, in.type(), 1.0 / contrast, (1.0 - 1.0 / contrast) * 32768.0);
}
