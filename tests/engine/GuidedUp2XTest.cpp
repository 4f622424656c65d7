/*
 * Checks GuidedUp2X, which enlarges a half-size image with the help of a full-size guide. One test
 * compares it with the same formula in plain loops, where window means on the reduced guide give
 * two coefficients that are enlarged and applied to the full guide. The others check that a guide
 * comes back from its own reduction and that the height of the bands does not change a single
 * byte. Seeded, blurred noise serves as input throughout.
 */
#include "ESTImage.h"
#include "GuidedUp2X.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat texture(int rows, int cols, int seed)
{
    cv::Mat m(rows, cols, CV_8UC1);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(3, 3), 0.8);
    return m;
}

// Mirrors an index at the border without repeating the edge: for n = 5, -1 gives 1 and 5 gives 3.
// It loops for windows wider than the image, and n = 1 returns early because the loop would never
// end.
int reflect101(int i, int n)
{
    if (n == 1)
        return 0;
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * n - 2 - i;
    return i;
}

// Window mean by plain loops, in double precision.
cv::Mat boxRef(const cv::Mat &m, int r)
{
    cv::Mat out(m.size(), CV_32F);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            double s = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    s += m.at<float>(reflect101(y + dy, m.rows), reflect101(x + dx, m.cols));
            out.at<float>(y, x) = float(s / ((2 * r + 1) * (2 * r + 1)));
        }
    return out;
}

// The guided upsampling written out step by step.
cv::Mat reference(const cv::Mat &guide, const cv::Mat &half, float eps, int r)
{
    cv::Mat gh, I, P;
    pyrDownHalf(guide, gh);
    gh.convertTo(I, CV_32F, 1 / 255.0);
    half.convertTo(P, CV_32F, 1 / 255.0);
    const cv::Mat mI = boxRef(I, r), mP = boxRef(P, r), mII = boxRef(I.mul(I), r), mIP = boxRef(I.mul(P), r);
    cv::Mat a(I.size(), CV_32F), b(I.size(), CV_32F);
    for (int i = 0; i < int(I.total()); ++i) {
        // Variance as the mean of squares minus the square of the mean. In a flat window it is
        // near 0, and eps keeps the division below finite.
        const float var = mII.at<float>(i) - mI.at<float>(i) * mI.at<float>(i);
        a.at<float>(i) = (mIP.at<float>(i) - mI.at<float>(i) * mP.at<float>(i)) / (var + eps);
        b.at<float>(i) = mP.at<float>(i) - mI.at<float>(i) * a.at<float>(i);
    }
    cv::Mat A, B, out(guide.size(), CV_8UC1);
    pyrUpToSize(a, A, guide.size());
    pyrUpToSize(b, B, guide.size());
    // The coefficients were fitted on values from 0 to 1, so b is scaled by 255 while a applies to
    // the bytes directly.
    for (int i = 0; i < int(guide.total()); ++i)
        out.at<uchar>(i) = cv::saturate_cast<uchar>(guide.at<uchar>(i) * A.at<float>(i) + 255.f * B.at<float>(i));
    return out;
}

} // namespace

TEST(GuidedUp2X, MatchesTheFormulaWrittenOut)
{
    struct Case
    {
        // A radius of 0 is expected to become 1 and one of 40 to become 16.
        int rows, cols, radius, expectRadius;
        float eps;
    } cases[] = {{5, 7, 0, 1, 1e-5f}, {31, 24, 2, 2, 1e-3f}, {40, 41, 40, 16, 1e-5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows * 100 + c.radius);
        const cv::Mat guide = texture(c.rows, c.cols, c.rows);
        const cv::Mat half = texture((c.rows + 1) / 2, (c.cols + 1) / 2, c.cols);
        GuidedUp2X up(guide, c.eps, c.radius);
        EXPECT_EQ(up.radius(), c.expectRadius);
        const cv::Mat out = up.apply(guide, half);
        ASSERT_EQ(out.size(), guide.size());
        ASSERT_EQ(out.type(), CV_8UC1);
        EXPECT_LE(cv::norm(out, reference(guide, half, c.eps, c.expectRadius), cv::NORM_INF), 1);
    }
}

TEST(GuidedUp2X, OwnReductionGivesTheGuideBack)
{
    const cv::Mat guide = texture(64, 80, 5);
    cv::Mat half;
    pyrDownHalf(guide, half);
    // Here the half image equals the reduced guide, so a is var / (var + eps).
    GuidedUp2X up(guide, 1e-5f, 1);
    const cv::Mat out = up.apply(guide, half);
    // Textured inside: a is near 1 and b near 0, so the detail of the guide comes back.
    const cv::Rect inner(4, 4, 72, 56);
    cv::Mat diff;
    cv::absdiff(out(inner), guide(inner), diff);
    EXPECT_LT(cv::mean(diff)[0], 2.0);
}

TEST(GuidedUp2X, BandsOfAnySizeGiveTheWholeImageResult)
{
    // Even and odd sizes; bands of one half row upward, down to a last band shorter than the rest.
    const cv::Size sizes[] = {{37, 29}, {40, 34}, {19, 8}};
    for (const cv::Size &size : sizes) {
        const cv::Mat guide = texture(size.height, size.width, size.width);
        const cv::Mat half = texture((size.height + 1) / 2, (size.width + 1) / 2, size.height);
        GuidedUp2X up(guide, 1e-4f, 2);
        const cv::Mat whole = up.apply(guide, half, half.rows);
        // With 29 rows the half image has 15, so bands of 2 end in a band of 1.
        for (int bandRows : {1, 2, 3, 5, 0}) {
            SCOPED_TRACE(size.width * 100 + bandRows);
            const cv::Mat banded = up.apply(guide, half, bandRows);
            ASSERT_EQ(banded.size(), guide.size());
            EXPECT_EQ(cv::norm(banded, whole, cv::NORM_INF), 0);
        }
    }
}
