#pragma once

#include "TImProc.h"

// Worker side of MaskBlend: cuts the half-size mask to the result's region and blends.
class MaskBlendProc : public TImProc
{
    Q_OBJECT
public:
    explicit MaskBlendProc(QObject *effect);

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
    bool isSameParams(const QVariantMap &a, const QVariantMap &b) const override;

    // The mask cut to a result of size at dec and offset (full-image pixels).
    static cv::Mat cutMask(const cv::Mat &mask, const cv::Size &size, int dec, const QPoint &offset);
};
