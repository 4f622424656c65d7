#pragma once

#include "TImProcHalfIn.h"

// Returns the half-resolution colour plane unchanged (shared, not copied).
class CalmixProc : public TImProcHalfIn
{
    Q_OBJECT
public:
    explicit CalmixProc(QObject *effect);

    cv::Mat outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params) override;
};
