/*
 * Checks a Laplacian pyramid filter for 16-bit grey images through fixed properties and against a
 * slow reference kept here. A filter needs a remap curve before it is applied, and the level count
 * given to its constructor sets the smoothing of the first curve. The reference reads the lookup
 * table of the filter under test, so it checks the pyramid work alone, while the curve and
 * Gaussian tests cover the table. Random images use fixed seeds, so a failure repeats.
 */
#include "LocalFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

cv::Mat noise16(int rows, int cols, int lo, int hi, unsigned seed)
{
    cv::Mat m(rows, cols, CV_16U);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, lo, hi);
    return m;
}

const float kIdentity[] = {0.3f, 1.f, 1.f, 0.01f};  // pivot, power, slope, knee

ushort sat16(int v)
{
    return ushort(std::min(65535, std::max(0, v)));
}

// Plain version of the filter: the whole remapped Laplacian pyramid of every reference level,
// then each output coefficient interpolated between the two references around its local level,
// then the collapse.
cv::Mat referenceApply(const cv::Mat &in, int K, const std::vector<ushort> &table)
{
    const int minSide = std::min(in.rows, in.cols);
    int n = 0;
    // Ends with n as the whole part of log2(minSide): for 9 the tests with 2, 4 and 8 pass and 16
    // fails, so n = 3. A side below 2 would leave no level to hold the image, so callers must pass
    // at least 2x2.
    while ((2 << n) <= minSide)
        ++n;
    // Level 0 shares the pixels of base. The coarsest Laplacian level is the Gaussian one itself,
    // the residual from which the collapse starts.
    auto laplacianPyramid = [n](const cv::Mat &base) {
        std::vector<cv::Mat> g(static_cast<size_t>(n)), l(static_cast<size_t>(n));
        g[0] = base;
        for (int j = 1; j < n; ++j)
            LocalFilter::reduce(g[size_t(j - 1)], g[size_t(j)]);
        for (int j = 0; j < n - 1; ++j)
            LocalFilter::laplacian(g[size_t(j)], g[size_t(j + 1)], l[size_t(j)]);
        l[size_t(n - 1)] = g[size_t(n - 1)];
        return std::make_pair(g, l);
    };
    const std::vector<cv::Mat> G = laplacianPyramid(in).first;
    // References sit at k * s for k up to K - 1, so the last one lies below white: 61439 for K =
    // 16.
    const float s = 65535.f / float(K);
    std::vector<std::vector<cv::Mat>> L(static_cast<size_t>(K));
    for (int k = 0; k < K; ++k) {
        // Half the reference level less 32768. Subtracting it below puts a pixel that equals its
        // reference near the centre of the table. For K = 16 and k = 8, 16383.75 + 0.5 - 32768
        // truncates to -16383, so w = 32768 reads entry 32767.
        const int t = std::min(0, int(float(k) * s * 0.5f + 0.5f - 32768.f));
        cv::Mat r(in.size(), CV_16U);
        for (int y = 0; y < in.rows; ++y)
            for (int x = 0; x < in.cols; ++x) {
                const int w = in.at<ushort>(y, x);
                // The index is in half units, hence the doubling: an entry of 32778 raises the
                // pixel by 20, and 32768 leaves it.
                r.at<ushort>(y, x) = sat16(w + 2 * (int(table[size_t(w / 2 - t)]) - 32768));
            }
        L[size_t(k)] = laplacianPyramid(r).second;
    }
    std::vector<cv::Mat> O(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const cv::Mat &g = G[size_t(j)];
        O[size_t(j)].create(g.size(), CV_16U);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.cols; ++x) {
                // Local level in reference steps. The cap on m keeps m + 1 a valid index, and the
                // cap on t stops extrapolation past the last reference: with K = 16, white gives
                // level 16, m = 14 and t = 1, thus reference 15 alone.
                const float level = float(g.at<ushort>(y, x)) / s;
                const int m = std::min(int(level), K - 2);
                const float t = std::min(1.f, level - float(m));
                const float d = L[size_t(m)][size_t(j)].at<ushort>(y, x), c = L[size_t(m + 1)][size_t(j)].at<ushort>(y, x);
                O[size_t(j)].at<ushort>(y, x) = ushort(d + t * (c - d));
            }
    }
    cv::Mat R = O[size_t(n - 1)];
    // Runs coarse to fine, since each level adds its detail to the expanded coarser result. The
    // target size must be passed because 5 and 6 both halve to 3. Detail is stored around 32768,
    // so that offset comes off after the sum.
    for (int j = n - 2; j >= 0; --j) {
        cv::Mat e;
        LocalFilter::expand(R, e, O[size_t(j)].size());
        cv::Mat next(e.size(), CV_16U);
        for (int y = 0; y < e.rows; ++y)
            for (int x = 0; x < e.cols; ++x)
                next.at<ushort>(y, x) = sat16(int(O[size_t(j)].at<ushort>(y, x)) + int(e.at<ushort>(y, x)) - 32768);
        R = next;
    }
    return R;
}

} // namespace

// Depth is the whole part of log2 of the shorter side: 1000 gives 9, 1024 gives 10. It is read
// after apply because it depends on the image.
TEST(LocalFilter, PyramidDepth)
{
    struct Case { int rows, cols, depth; };
    const Case cases[] = {{768, 1024, 9}, {1000, 1000, 9}, {1024, 1024, 10}, {2, 2, 1}, {3, 5, 1}, {4, 4, 2}, {7, 300, 2}};
    for (const Case &c : cases) {
        LocalFilter f(8, 2);
        f.setRemapCurve(2, kIdentity[0], kIdentity[1], kIdentity[2], kIdentity[3]);
        cv::Mat out;
        f.apply(cv::Mat(c.rows, c.cols, CV_16U, cv::Scalar(30000)), out);
        EXPECT_EQ(f.pyramidLevels(), c.depth) << c.cols << "x" << c.rows;
        EXPECT_EQ(out.size(), cv::Size(c.cols, c.rows));
    }
}

// With a flat table the remapped images equal the input, so interpolation mixes equal coefficients
// and the collapse adds back what was subtracted. Hence an exact match is demanded, also for odd
// sides.
TEST(LocalFilter, IdentityCurveGivesTheInput)
{
    const cv::Size sizes[] = {{64, 48}, {37, 23}, {2, 2}, {5, 9}};
    for (int K : {12, 16, 28}) {
        LocalFilter f(8, 16);
        f.setRemapCurve(K, kIdentity[0], kIdentity[1], kIdentity[2], kIdentity[3]);
        for (ushort v : f.remapTable())
            ASSERT_EQ(v, 32768);
        for (const cv::Size &s : sizes) {
            // Values kept in the middle half so no Laplacian coefficient saturates.
            const cv::Mat in = noise16(s.height, s.width, 16384, 49152, unsigned(K + s.width));
            cv::Mat out;
            f.apply(in, out);
            ASSERT_EQ(out.type(), CV_16UC1);
            EXPECT_EQ(cv::norm(in, out, cv::NORM_INF), 0.0) << "K " << K << " " << s.width << "x" << s.height;
        }
    }
}

// A side of 1 allows no pyramid level. The curve is far from identity, so an exact copy shows that
// it was not applied.
TEST(LocalFilter, TinyImagesComeBackAsCopies)
{
    LocalFilter f(8, 16);
    f.setRemapCurve(16, 0.05f, 4.f, 1.f, 0.01f);
    for (const cv::Size &s : {cv::Size(1, 7), cv::Size(9, 1), cv::Size(1, 1)}) {
        const cv::Mat in = noise16(s.height, s.width, 0, 65536, 3);
        cv::Mat out;
        f.apply(in, out);
        EXPECT_EQ(cv::norm(in, out, cv::NORM_INF), 0.0);
    }
}

TEST(LocalFilter, ReduceEdgeRules)
{
    const cv::Mat x = (cv::Mat_<ushort>(3, 3) << 0, 4, 8, 12, 16, 20, 24, 28, 32);
    cv::Mat r;
    LocalFilter::reduce(x, r);
    const cv::Mat expect = (cv::Mat_<ushort>(2, 2) << 16, 17, 22, 24);
    EXPECT_EQ(cv::norm(r, expect, cv::NORM_INF), 0.0) << r;

    // A constant plane stays constant through both directions, whatever the parity.
    for (const cv::Size &s : {cv::Size(4, 4), cv::Size(5, 4), cv::Size(4, 7), cv::Size(9, 6)}) {
        const cv::Mat c(s, CV_16U, cv::Scalar(40000));
        cv::Mat small, big;
        LocalFilter::reduce(c, small);
        LocalFilter::expand(small, big, s);
        EXPECT_EQ(small.size(), cv::Size((s.width + 1) / 2, (s.height + 1) / 2));
        EXPECT_EQ(cv::norm(big, c, cv::NORM_INF), 0.0) << s;
    }
}

// setRemapCurve is expected to smooth with the count held before the call and only then take over
// its own K. The helper's K of 5 therefore leaves no trace in its table, and the calls with 28, 16
// and 12 are smoothed with 16, 28 and 16.
TEST(LocalFilter, SmoothingWidthFollowsThePreviousLevelCount)
{
    auto table = [](int ctorK, int K) {
        LocalFilter f(8, ctorK);
        f.setRemapCurve(K, 0.1f, 4.f, 1.f, 0.01f);
        return f.remapTable();
    };
    LocalFilter f(8, 16);
    f.setRemapCurve(28, 0.1f, 4.f, 1.f, 0.01f);
    EXPECT_EQ(f.remapTable(), table(16, 5));  // smoothed with 16
    EXPECT_EQ(f.referenceCount(), 28);
    f.setRemapCurve(16, 0.1f, 4.f, 1.f, 0.01f);
    EXPECT_EQ(f.remapTable(), table(28, 5));  // smoothed with 28
    f.setRemapCurve(12, 0.1f, 4.f, 1.f, 0.01f);
    EXPECT_EQ(f.remapTable(), table(16, 5));
    // Without this, the equalities above would also pass if the count had no influence.
    EXPECT_NE(table(16, 5), table(28, 5));

    // Pivot 0 behaves as 1e-4; the curve keeps its odd symmetry about 32768 through the smoothing
    // (within the float precision of the wide recursive smoothing).
    LocalFilter a(8, 16), b(8, 16);
    a.setRemapCurve(16, 0.f, 4.f, 1.f, 0.01f);
    b.setRemapCurve(16, 1e-4f, 4.f, 1.f, 0.01f);
    EXPECT_EQ(a.remapTable(), b.remapTable());
    const std::vector<ushort> &t = f.remapTable();
    EXPECT_NEAR(t[32768], 32768, 4);
    for (int k = 1; k < 30000; k += 997)
        EXPECT_NEAR(int(t[size_t(32768 + k)]) + int(t[size_t(32768 - k)]), 65536, 8) << k;
}

TEST(LocalFilter, RecursiveGaussian)
{
    std::vector<ushort> t(1000);
    // 37 shares no factor with 1000, so the values are a permutation of 0 to 999 and smoothing
    // would show. The next three calls, with sigma 0, length 0 and a negative last argument, must
    // do nothing.
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = ushort(i * 37 % 1000);
    const std::vector<ushort> orig = t;
    recursiveGaussian1D(t.data(), 1000, 0.f, 3);
    recursiveGaussian1D(t.data(), 0, 5.f, 3);
    recursiveGaussian1D(t.data(), 1000, 5.f, -1);
    EXPECT_EQ(t, orig);

    std::vector<ushort> c(5000, 12345);
    recursiveGaussian1D(c.data(), 5000, 300.f, 3);
    for (ushort v : c)
        ASSERT_NEAR(v, 12345, 1);

    // An impulse spreads symmetrically with about sigma as width and keeps its mass.
    std::vector<ushort> d(801, 0);
    // The centre is 20 sigmas from either end, so the ends cannot disturb the spread.
    d[400] = 60000;
    recursiveGaussian1D(d.data(), 801, 20.f, 3);
    double sum = 0, var = 0;
    for (int i = 0; i < 801; ++i) {
        sum += d[size_t(i)];
        var += double(d[size_t(i)]) * (i - 400) * (i - 400);
    }
    EXPECT_NEAR(sum, 60000, 60000 * 0.02);
    EXPECT_NEAR(std::sqrt(var / sum), 20.0, 2.0);
    EXPECT_NEAR(d[380], d[420], 1);
}

// A power curve flattens small detail and keeps large edges.
TEST(LocalFilter, FlattensDetailKeepsEdges)
{
    cv::Mat in(96, 128, CV_16U);
    cv::RNG rng(4);
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x)
            in.at<ushort>(y, x) = ushort((x < 64 ? 16000 : 48000) + rng.uniform(-600, 600));
    LocalFilter f(8, 16);
    f.setRemapCurve(16, 0.2f, 4.f, 1.f, 0.01f);
    cv::Mat out;
    f.apply(in, out);
    cv::Scalar mi, si, mo, so;
    // Both regions stay 8 columns clear of the step at column 64, so the step itself cannot swell
    // their deviation.
    const cv::Rect left(4, 4, 52, 88), right(72, 4, 52, 88);
    cv::meanStdDev(in(left), mi, si);
    cv::meanStdDev(out(left), mo, so);
    EXPECT_LT(so[0], si[0] * 0.5);
    EXPECT_NEAR(mo[0], mi[0], 300);
    cv::meanStdDev(in(right), mi, si);
    cv::meanStdDev(out(right), mo, so);
    EXPECT_LT(so[0], si[0] * 0.5);
    EXPECT_NEAR(mo[0], mi[0], 300);
}

// Local levels at the top of the range use the last interval, so a ramp to white stays continuous.
TEST(LocalFilter, ContinuousUpToWhite)
{
    cv::Mat in(64, 1024, CV_16U);
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x)
            in.at<ushort>(y, x) = ushort(std::min(65535, x * 64 + (((x + y) % 2) ? 700 : 0)));
    for (int K : {12, 16}) {
        LocalFilter f(8, 16);
        f.setRemapCurve(K, 0.2f, 4.f, 1.f, 0.01f);
        cv::Mat out;
        f.apply(in, out);
        int worst = 0;
        // The skipped columns include the clamped pixels, which begin at column 1014. The last
        // reference, 60074 for K = 12 and 61439 for K = 16, is passed near columns 939 and 960,
        // inside the measured span. Unfiltered, neighbours differ by up to 764.
        for (int x = 20; x < in.cols - 20; ++x) {
            const int d = std::abs(int(out.at<ushort>(32, x + 1)) - int(out.at<ushort>(32, x)));
            worst = std::max(worst, d);
        }
        // The ramp step is 64 and the checker detail 700: flattened everywhere, it must not
        // come back in full where the local level passes the last reference.
        EXPECT_LT(worst, 400) << "K " << K;
    }
}

// The filter against its plain version on small images: within one level everywhere.
TEST(LocalFilter, AgreesWithThePlainVersion)
{
    struct Case
    {
        cv::Size size;
        int K;
        float pivot, power;
    };
    const Case cases[] = {{{64, 48}, 12, 0.05f, 8.f}, {{37, 23}, 16, 0.2f, 4.f},  {{131, 100}, 28, 0.05f, 8.f},
                          {{96, 257}, 16, 0.1f, 8.f}, {{200, 9}, 28, 0.3f, 2.f}, {{64, 64}, 2, 0.2f, 4.f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " K " << c.K);
        // A smooth picture with edges and grain over the whole range.
        cv::Mat in(c.size, CV_16U);
        cv::RNG rng(unsigned(c.size.area()));
        // A ramp with a 13000 drop below half height; sums beyond the range are clamped, which
        // gives patches of pure black and white.
        for (int y = 0; y < in.rows; ++y)
            for (int x = 0; x < in.cols; ++x)
                in.at<ushort>(y, x) = sat16(x * 65535 / in.cols + (y > in.rows / 2 ? -9000 : 4000) +
                                            rng.uniform(-1500, 1500));
        LocalFilter f(8, 16);
        f.setRemapCurve(c.K, c.pivot, c.power, 1.f, 0.005f);
        cv::Mat out;
        f.apply(in, out);
        const cv::Mat expect = referenceApply(in, c.K, f.remapTable());
        EXPECT_LE(cv::norm(out, expect, cv::NORM_INF), 1.0);
    }
}
