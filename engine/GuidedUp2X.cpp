/*
 * Fits, in a window around each half-size pixel, the line half = a * guide + b, then applies a and
 * b to the full-size guide. The constructor prepares what depends on the guide alone, the window
 * mean and the inverse variance, so apply() can serve several planes with one guide. apply()
 * computes the coefficients for the whole half-size plane first, then enlarges and applies them
 * band by band, with each band writing its own rows of the result.
 */
#include "GuidedUp2X.h"
#include "ESTImage.h"
#include "RowBands.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

GuidedUp2X::GuidedUp2X(const cv::Mat &guide, float eps, int radius)
    : m_radius(std::clamp(radius, 1, 16)), m_eps(eps)
{
    cv::Mat half;
    pyrDownHalf(guide, half);
    if (half.depth() == CV_32F)
        m_guideHalf = half;
    else
        half.convertTo(m_guideHalf, CV_32F, 1.0 / 255.0);
    m_meanI = box(m_guideHalf);
    // Mean of squares minus squared mean is the variance; m_eps added to it damps a in flat areas,
    // where the variance is near zero.
    cv::Mat var = box(m_guideHalf.mul(m_guideHalf)) - m_meanI.mul(m_meanI) + m_eps;
    cv::divide(1.0, var, m_invVar, CV_32F);
}

GuidedUp2X::~GuidedUp2X() = default;

cv::Mat GuidedUp2X::box(const cv::Mat &m) const
{
    cv::Mat out;
    const int k = 2 * m_radius + 1;
    cv::boxFilter(m, out, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_DEFAULT);
    return out;
}

cv::Mat GuidedUp2X::apply(const cv::Mat &guide, const cv::Mat &half, int bandRows) const
{
    CV_Assert(guide.type() == CV_8UC1);
    // Coefficients at half size; temporaries are reused in place.
    cv::Mat a, b, t;
    {
        cv::Mat p;
        half.convertTo(p, CV_32F, 1.0 / 255.0);
        b = box(p);
        // p now turns into the product with the guide; its plain mean is already in b.
        cv::multiply(p, m_guideHalf, p);
        a = box(p);
    }
    cv::multiply(m_meanI, b, t);
    cv::subtract(a, t, a);
    cv::multiply(a, m_invVar, a);
    cv::multiply(m_meanI, a, t);
    cv::subtract(b, t, b);
    t.release();

    // Full size in bands of half rows, each carried up with one row of context above and below
    // (what one pyramid step reads), so a band equals the same rows of the whole upsampling.
    cv::Mat out(guide.size(), CV_8UC1);
    const int h = a.rows, H = guide.rows, W = guide.cols;
    auto band = [&](int r0, int r1) {
        const int c0 = std::max(0, r0 - 1), c1 = std::min(h, r1 + 1);
        // The bottom band gives up the extra row of an odd height: with H = 101 and h = 51 it is 1
        // row shorter.
        const cv::Size size(W, 2 * (c1 - c0) - (c1 == h ? 2 * h - H : 0));
        cv::Mat A, B;
        pyrUpToSize(a.rowRange(c0, c1), A, size);
        pyrUpToSize(b.rowRange(c0, c1), B, size);
        for (int y = 2 * r0; y < std::min(2 * r1, H); ++y) {
            const uchar *g = guide.ptr<uchar>(y);
            // A and B start at full row 2 * c0: for r0 = 10, c0 is 9 and output row 20 is their
            // row 2.
            const float *ra = A.ptr<float>(y - 2 * c0), *rb = B.ptr<float>(y - 2 * c0);
            uchar *o = out.ptr<uchar>(y);
            for (int x = 0; x < W; ++x)
                o[x] = cv::saturate_cast<uchar>(float(g[x]) * ra[x] + rb[x] * 255.0f);
        }
    };
    if (bandRows <= 0) {
        forRowBands(h, band, 8);
    } else {
        // Rounded up: 51 half rows in bands of 20 make 3 bands, the last with 11.
        const int bands = (h + bandRows - 1) / bandRows;
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &r) {
            for (int i = r.start; i < r.end; ++i)
                band(i * bandRows, std::min(h, (i + 1) * bandRows));
        });
    }
    return out;
}
