#pragma once

#include "TImProcHalfIn.h"

// Runs the simplification filter on the half-resolution colour plane.
class TPlainarProc : public TImProcHalfIn
{
    Q_OBJECT
public:
    explicit TPlainarProc(QObject *effect);

    cv::Mat outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params) override;

    // Area threshold for a plane whose larger side is maxSide, amount s, decimation dec.
    static int filterSize(int maxSide, float s, int dec);
    // Shock sharpening amount for the slider value t.
    static float sharpenAmount(float t, int dec);
};
