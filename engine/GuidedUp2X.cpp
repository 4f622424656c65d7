#include "GuidedUp2X.h"
#include "ESTImage.h"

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

cv::Mat GuidedUp2X::apply(const cv::Mat &guide, const cv::Mat &half) const
{
    cv::Mat p;
    half.convertTo(p, CV_32F, 1.0 / 255.0);
    const cv::Mat meanP = box(p);
    const cv::Mat corr = box(p.mul(m_guideHalf));
    const cv::Mat a = (corr - m_meanI.mul(meanP)).mul(m_invVar);
    const cv::Mat b = meanP - m_meanI.mul(a);

    cv::Mat A, B;
    pyrUpToSize(a, A, guide.size());
    pyrUpToSize(b, B, guide.size());
    cv::Mat g;
    guide.convertTo(g, CV_32F);
    const cv::Mat sum = g.mul(A) + B * 255.0f;
    cv::Mat out;
    sum.convertTo(out, CV_8U);
    return out;
}
