/*
 * Tests an edge-preserving guided filter that is used in two calls. gFc1_estimatePrecomp reduces
 * the guide by a decimation factor and prepares statistics; gFc1_applyUp then filters an image in
 * place with them and the full-size guide, and throws if nothing was prepared. Statistics last
 * between calls, so reused filters are compared with freshly built ones. Float results stay
 * unclamped at decimation 2 but are held to 0..1 at 4. Errors arrive as plain C strings, not as
 * exception objects.
 */
#include "TGFilter.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Smooth random float plane in 0..1 with some edges.
cv::Mat plane(int rows, int cols, unsigned seed)
{
    // The rectangle is drawn after the blur so that its edges stay sharp.
    cv::Mat m(rows, cols, CV_32F);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0.f, 1.f);
    cv::GaussianBlur(m, m, cv::Size(5, 5), 1.5);
    cv::rectangle(m, cv::Rect(cols / 4, rows / 3, cols / 3, rows / 4), cv::Scalar(0.9), cv::FILLED);
    return m;
}

// Scales 0..1 to the full range of the integer type, where convertTo rounds and saturates. A float
// plane is copied too, so the result can be overwritten freely.
cv::Mat asType(const cv::Mat &f, int type)
{
    cv::Mat out;
    const double s = type == CV_8U ? 255.0 : type == CV_16U ? 65535.0 : 1.0;
    f.convertTo(out, type, s);
    return out;
}

// Catches C strings only; another kind of exception passes through and fails the test. If nothing
// is thrown the result is empty, which matches none of the expected texts.
std::string thrownText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const char *text) {
        return text;
    }
    return std::string();
}

} // namespace

// The radius is divided by the decimation in whole numbers, then 3 becomes 2, and the result is
// held between 1 and a third of the shorter side. So 9 at decimation 3 gives 3 and then 2, while
// 100 on 90x200 gives 30.
TEST(TGFilter, RadiusAtDecimatedScale)
{
    struct Case { int rows, cols, dec, radius, expected; };
    const Case cases[] = {
        {64, 64, 2, 7, 2},    // 7 / 2 = 3 becomes 2
        {64, 64, 2, 1, 1},    // 0 becomes 1
        {90, 200, 1, 100, 30}, // limited to min(rows, cols) / 3
        {64, 64, 1, 3, 2},
        {64, 64, 1, 4, 4},
        {64, 64, 1, 5, 5},
        {64, 64, 3, 9, 2},
        {64, 64, 1, -4, 1},
    };
    for (const Case &c : cases) {
        TGFilter f;
        f.gFc1_estimatePrecomp(cv::Mat(c.rows, c.cols, CV_8U, cv::Scalar(7)), c.dec, c.radius, 0.01f, false);
        EXPECT_EQ(f.windowRadius(), c.expected) << c.rows << "x" << c.cols << " dec " << c.dec << " r " << c.radius;
    }
}

// Decimated sides round up: 7 by 3 gives 3, and 1 by 4 still gives 1. The factor comes from the
// preceding gFc1_estimatePrecomp call, so that must run first.
TEST(TGFilter, DecimationSizesAndNearestSampling)
{
    struct Case { int rows, cols, dec, dRows, dCols; };
    const Case cases[] = {{5, 7, 2, 3, 4}, {6, 8, 2, 3, 4}, {7, 7, 3, 3, 3}, {10, 10, 4, 3, 3}, {1, 9, 4, 1, 3}, {5, 7, 1, 5, 7}};
    for (const Case &c : cases) {
        TGFilter f;
        f.gFc1_estimatePrecomp(cv::Mat(c.rows, c.cols, CV_8U, cv::Scalar(1)), c.dec, 1, 0.01f, false);
        cv::Mat d;
        f.updateDecdata(d, cv::Mat(c.rows, c.cols, CV_16U, cv::Scalar(65535)));
        EXPECT_EQ(d.size(), cv::Size(c.dCols, c.dRows));
        EXPECT_EQ(d.type(), CV_32FC1);
        EXPECT_FLOAT_EQ(d.at<float>(0, 0), 1.f);
    }

    // Nearest sampling is floor(i * src / dst): 5x7 by 2 takes rows 0, 1, 3 and columns 0, 1, 3, 5.
    TGFilter f;
    cv::Mat src(5, 7, CV_8U);
    // The value encodes the position, so a picked 35 can only be row 3, column 5.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            src.at<uchar>(y, x) = uchar(10 * y + x);
    f.gFc1_estimatePrecomp(src, 2, 2, 0.01f, false);
    cv::Mat d;
    f.updateDecdata(d, src);
    const int rowsPicked[] = {0, 1, 3}, colsPicked[] = {0, 1, 3, 5};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(d.at<float>(i, j), float(10 * rowsPicked[i] + colsPicked[j]) / 255.f) << i << "," << j;

    // Decimation 1: float is shared, not copied; 8-bit is normalised.
    TGFilter g;
    cv::Mat fl = plane(8, 8, 1);
    g.gFc1_estimatePrecomp(fl, 1, 1, 0.01f, false);
    g.updateDecdata(d, fl);
    // Since the buffer is shared, writing to d here would change the caller's image.
    EXPECT_EQ(d.data, fl.data);
    g.updateDecdata(d, src);
    EXPECT_FLOAT_EQ(d.at<float>(4, 6), 46.f / 255.f);
}

TEST(TGFilter, FailuresThrowTheirTextsAndChangeNothing)
{
    const cv::Mat guide = asType(plane(20, 30, 2), CV_8U);
    // Shared by several cases below, so a failed call must not spoil it for the next one. The
    // lambdas delay each call until thrownText can catch its error.
    TGFilter ready;
    ready.gFc1_estimatePrecomp(guide, 2, 3, 0.01f, false);
    cv::Mat img = guide.clone();

    struct Case { std::function<void()> fn; const char *text; };
    const Case cases[] = {
        {[&] { TGFilter f; f.gFc1_estimatePrecomp(cv::Mat(), 1, 2, 0.1f, false); },
         "ERROR - TGFilter::gFc1_estimatePrecomp - Input guide data is empty."},
        {[&] { TGFilter f; f.gFc1_estimatePrecomp(cv::Mat(4, 4, CV_8UC3), 1, 2, 0.1f, false); },
         "ERROR - TGFilter::updateDecdata - Unsupported data type."},
        {[&] { TGFilter f; f.gFc1_estimatePrecomp(cv::Mat(4, 4, CV_32S), 1, 2, 0.1f, false); },
         "ERROR - TGFilter::updateDecdata - Unsupported data type."},
        {[&] { cv::Mat e; ready.gFc1_applyUp(guide, e); },
         "ERROR - TGFilter::gFc1_applyUp - Output need to be allocated with supported data types."},
        {[&] { cv::Mat e(20, 30, CV_16S); ready.gFc1_applyUp(guide, e); },
         "ERROR - TGFilter::gFc1_applyUp - Output need to be allocated with supported data types."},
        {[&] { ready.gFc1_applyUp(cv::Mat(), img); }, "ERROR - TGFilter::gFc1_applyUp - Input guide data is empty."},
        {[&] { ready.gFc1_applyUp(guide(cv::Rect(0, 0, 29, 20)), img); },
         "ERROR - TGFilter::gFc1_applyUp - Output needs to be the same size as input."},
        {[&] { TGFilter f; f.gFc1_applyUp(guide, img); }, "ERROR - TGFilter::gFc1_applyUp - Internal data are not ready yet."},
        // eps not above 0 prepares nothing.
        {[&] { TGFilter f; f.gFc1_estimatePrecomp(guide, 1, 2, -1.f, false); f.gFc1_applyUp(guide, img); },
         "ERROR - TGFilter::gFc1_applyUp - Internal data are not ready yet."},
        // A failed preparation leaves the filter not ready.
        {[&] {
             TGFilter f;
             f.gFc1_estimatePrecomp(guide, 1, 2, 0.1f, false);
             // The first error is swallowed here so that only the text of the following apply call
             // gets out.
             try { f.gFc1_estimatePrecomp(cv::Mat(20, 30, CV_8UC2), 2, 2, 0.1f, false); } catch (const char *) {}
             f.gFc1_applyUp(guide, img);
         },
         "ERROR - TGFilter::gFc1_applyUp - Internal data are not ready yet."},
        // A guide of another type than 8/16-bit/float, or of another size than the prepared one, is refused.
        {[&] { cv::Mat g3(20, 30, CV_8UC3, cv::Scalar(1, 2, 3)); ready.gFc1_applyUp(g3, img); },
         "ERROR - TGFilter::updateDecdata - Unsupported data type."},
        {[&] { cv::Mat g(40, 30, CV_8U, cv::Scalar(5)), i(40, 30, CV_8U, cv::Scalar(5)); ready.gFc1_applyUp(g, i); },
         "ERROR - TGFilter::gFc1_applyUp - Output needs to be the same size as input."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(thrownText(c.fn), std::string(c.text));
    EXPECT_EQ(cv::norm(img, guide, cv::NORM_INF), 0.0);
}

// The guide for the statistics and the guide for the final step can differ. The helper takes them
// separately, which lets each check state which content the statistics must come from.
TEST(TGFilter, StatisticsAreRecomputedOnlyByNeed)
{
    const cv::Mat g1 = asType(plane(40, 50, 3), CV_8U);
    const cv::Mat g2 = asType(plane(40, 50, 4), CV_8U);
    const cv::Mat P = asType(plane(40, 50, 5), CV_8U);
    auto fresh = [&](const cv::Mat &prepGuide, float eps, const cv::Mat &applyGuide) {
        TGFilter f;
        f.gFc1_estimatePrecomp(prepGuide, 2, 4, eps, false);
        cv::Mat q = P.clone();
        f.gFc1_applyUp(applyGuide, q);
        return q;
    };

    cv::Mat guide = g1.clone();
    TGFilter f;
    f.gFc1_estimatePrecomp(guide, 2, 4, 0.01f, false);
    // Size and type match, so copyTo writes into the same buffer and the Mat keeps its data
    // pointer. The filter therefore cannot notice the change from the Mat itself.
    g2.copyTo(guide);  // content changes, the filter is not told

    cv::Mat q = P.clone();
    f.gFc1_estimatePrecomp(guide, 2, 4, 0.01f, false);  // same settings: nothing recomputed
    f.gFc1_applyUp(guide, q);
    EXPECT_EQ(cv::norm(q, fresh(g1, 0.01f, g2), cv::NORM_INF), 0.0);

    q = P.clone();
    f.gFc1_estimatePrecomp(guide, 0, 4, 0.05f, false);  // new eps, dec 0 keeps 2: statistics of the kept guide
    // The result must match statistics of g1 although guide now holds g2, so a new eps has to work
    // from the decimated guide kept inside, not from the argument.
    EXPECT_EQ(f.decimation(), 2);
    f.gFc1_applyUp(guide, q);
    EXPECT_EQ(cv::norm(q, fresh(g1, 0.05f, g2), cv::NORM_INF), 0.0);

    q = P.clone();
    f.gFc1_estimatePrecomp(guide, 2, 4, 0.05f, true);  // force: the new content
    f.gFc1_applyUp(guide, q);
    EXPECT_EQ(cv::norm(q, fresh(g2, 0.05f, g2), cv::NORM_INF), 0.0);

    TGFilter none;
    // Without an earlier decimation to keep, 0 falls back to 1.
    none.gFc1_estimatePrecomp(g1, 0, 4, 0.01f, false);
    EXPECT_EQ(none.decimation(), 1);
}

// A guided filter fits the image as a * guide + b with a = var / (var + eps) when both are the
// same. Uniform noise has a variance near 0.083, so with eps 1e-8 a is almost 1 and b almost 0.
// Decimation does not blur the result because the fit is applied to the full-size guide.
TEST(TGFilter, SelfGuidedWithTinyEpsKeepsTheImage)
{
    cv::Mat img(60, 80, CV_8U);
    cv::RNG(6).fill(img, cv::RNG::UNIFORM, 0, 256);
    TGFilter f;
    f.gFc1_estimatePrecomp(img, 2, 2, 1e-8f, false);
    cv::Mat q = img.clone();
    f.gFc1_applyUp(img, q);
    EXPECT_LE(cv::norm(q, img, cv::NORM_INF), 1.0);
}

// Every (image type, guide type) pair in both modes gives the float result in the image's own scale.
TEST(TGFilter, OutputScalesForEveryDepthPair)
{
    const cv::Mat Pf = plane(48, 64, 7), Gf = plane(48, 64, 8);
    const int types[] = {CV_8U, CV_16U, CV_32F};
    for (int dec : {1, 2, 3, 4}) {
        TGFilter ref;
        ref.gFc1_estimatePrecomp(Gf, dec, 4, 0.02f, false);
        cv::Mat qf = Pf.clone();
        ref.gFc1_applyUp(Gf, qf);
        for (int qt : types) {
            for (int gt : types) {
                // Quantise the float inputs the way the typed ones are, so both sides see the same data.
                const cv::Mat G = asType(Gf, gt), P = asType(Pf, qt);
                // Back to 0..1 floats after quantising, so the float run sees the same rounding
                // loss as the typed one.
                cv::Mat Gq, Pq;
                G.convertTo(Gq, CV_32F, gt == CV_8U ? 1 / 255.0 : gt == CV_16U ? 1 / 65535.0 : 1.0);
                P.convertTo(Pq, CV_32F, qt == CV_8U ? 1 / 255.0 : qt == CV_16U ? 1 / 65535.0 : 1.0);
                TGFilter r2;
                r2.gFc1_estimatePrecomp(Gq, dec, 4, 0.02f, false);
                cv::Mat expect = Pq.clone();
                r2.gFc1_applyUp(Gq, expect);

                TGFilter f;
                f.gFc1_estimatePrecomp(G, dec, 4, 0.02f, false);
                cv::Mat q = P.clone();
                f.gFc1_applyUp(G, q);
                ASSERT_EQ(q.type(), qt);
                const double scale = qt == CV_8U ? 255.0 : qt == CV_16U ? 65535.0 : 1.0;
                cv::Mat qn, en;
                q.convertTo(qn, CV_32F, 1.0 / scale);
                // Integer images cannot hold values outside 0..1, and the interpolating mode
                // clamps floats as well. Only float results at decimation 1 and 2 keep their
                // overshoot and are compared unclamped.
                if (dec >= 3 || qt != CV_32F)
                    expect = cv::max(cv::min(expect, 1.0), 0.0);
                // Within one unit of the image's depth (of the guide's depth for float results in interpolating mode).
                double tol = qt == CV_32F ? 1e-5 : 1.0 / scale + 1e-5;
                if (qt == CV_32F && dec >= 3 && gt != CV_32F)
                    tol = gt == CV_8U ? 1.0 / 255.0 : 1.0 / 65535.0;
                EXPECT_LE(cv::norm(qn, expect, cv::NORM_INF), tol) << "dec " << dec << " q " << qt << " g " << gt;
            }
        }
    }
}

TEST(TGFilter, FloatBlockModeIsUnclampedInterpolatingModeClamped)
{
    // Binary image, guide a noisy copy: the averaged fit overshoots near the extremes.
    cv::Mat P(64, 64, CV_32F), G(64, 64, CV_32F), noise(64, 64, CV_32F);
    cv::RNG rng(9);
    rng.fill(P, cv::RNG::UNIFORM, 0.f, 1.f);
    cv::threshold(P, P, 0.5, 1.0, cv::THRESH_BINARY);
    rng.fill(noise, cv::RNG::UNIFORM, 0.f, 1.f);
    // Over many pixels both means are about 0.5, the covariance is 0.7 * 0.25 = 0.175 and the
    // guide variance 0.49 * 0.25 + 0.09 / 12 = 0.13, which gives a slope near 1.35. A guide value
    // of 1 then maps to about 0.5 + 0.5 * 1.35 = 1.17, and 0 to about -0.17.
    G = P * 0.7 + noise * 0.3;
    double mn, mx;
    for (int dec : {2, 4}) {
        TGFilter f;
        f.gFc1_estimatePrecomp(G, dec, 4, 1e-4f, false);
        cv::Mat q = P.clone();
        f.gFc1_applyUp(G, q);
        cv::minMaxLoc(q, &mn, &mx);
        if (dec == 2)
            EXPECT_TRUE(mn < 0.0 || mx > 1.0);
        else
            EXPECT_TRUE(mn >= 0.0 && mx <= 1.0);
    }
}

// At decimation 1 a float guide is shared rather than copied, so the image being overwritten is
// also the guide being read. The result must still equal the one from separate buffers, bit for
// bit.
TEST(TGFilter, FilteringTheGuideInPlace)
{
    const cv::Mat orig = plane(50, 70, 10);
    cv::Mat expect = orig.clone();
    TGFilter a;
    a.gFc1_estimatePrecomp(orig, 1, 3, 0.01f, false);
    a.gFc1_applyUp(orig, expect);

    cv::Mat img = orig.clone();
    TGFilter f;
    f.gFc1_estimatePrecomp(img, 1, 3, 0.01f, false);
    f.gFc1_applyUp(img, img);
    EXPECT_EQ(cv::norm(img, expect, cv::NORM_INF), 0.0);
}

// Decimation 1 against OpenCV contrib's guided filter: the same fit, so interior pixels agree
// (borders differ: contrib reflects, this filter replicates).
TEST(TGFilter, MatchesOpenCvContribInTheInterior)
{
    // These radii pass through unchanged; 3 would be turned into 2 and the two filters would use
    // different windows.
    for (int r : {2, 5, 8}) {
        const cv::Mat P = plane(120, 160, 11), G = plane(120, 160, 12);
        const float eps = 0.01f;
        TGFilter f;
        f.gFc1_estimatePrecomp(G, 1, r, eps, false);
        cv::Mat q = P.clone();
        f.gFc1_applyUp(G, q);
        cv::Mat ref;
        cv::ximgproc::guidedFilter(G, P, ref, r, eps, CV_32F);
        // The fit looks r pixels around a point and the averaging of its coefficients another r,
        // so border handling reaches 2 * r inwards. For r = 8 this leaves 128x88 pixels to
        // compare.
        const cv::Rect interior(2 * r, 2 * r, P.cols - 4 * r, P.rows - 4 * r);
        EXPECT_LE(cv::norm(q(interior), ref(interior), cv::NORM_INF), 2e-5) << "radius " << r;
    }
}
