/*
 * Passes the half-resolution plane through, ignoring decimation and parameters.
 */
#include "CalmixProc.h"

CalmixProc::CalmixProc(QObject *effect) : TImProcHalfIn(effect) {}

cv::Mat CalmixProc::outputHRGBA(const cv::Mat &halfRGBA, int, const QVariantMap &)
{
    return halfRGBA;
}
