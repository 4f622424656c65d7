#pragma once

#include <opencv2/core.hpp>

// Guided 2x upsampling of an 8-bit plane: statistics at half resolution, coefficients
// carried up by one pyramid step and applied to the full-resolution guide.
class GuidedUp2X
{
public:
    GuidedUp2X(const cv::Mat &guide, float eps, int radius);
    virtual ~GuidedUp2X();

    // guide: the constructor's guide; half: 8-bit, the guide's half size. The full-size rows are
    // made in bands of bandRows half rows (0: bands sized for the thread pool); every band size
    // gives the same result.
    cv::Mat apply(const cv::Mat &guide, const cv::Mat &half, int bandRows = 0) const;

    int radius() const { return m_radius; }
    float eps() const { return m_eps; }

private:
    cv::Mat box(const cv::Mat &m) const;

    int m_radius;
    float m_eps;
    cv::Mat m_guideHalf;
    cv::Mat m_meanI;
    cv::Mat m_invVar;
};
