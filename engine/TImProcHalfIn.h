#pragma once

#include "TImProc.h"

#include <memory>

class GuidedUp2X;

// Processor base of the effects that work on the half-resolution colour plane; the
// full-resolution luma of the result is rebuilt by guided 2x upsampling.
class TImProcHalfIn : public TImProc
{
    Q_OBJECT
public:
    explicit TImProcHalfIn(QObject *effect);
    ~TImProcHalfIn() override;

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
    virtual cv::Mat outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params) = 0;

    int upMode() const { return m_upMode; }
    const GuidedUp2X *guide() const { return m_guide.get(); }
    int guideUid() const { return m_guideUid; }

private:
    void prepareGuide(const ESTImage &in);

    int m_upMode = 1;
    std::unique_ptr<GuidedUp2X> m_guide;
    int m_guideUid = -1;
};
