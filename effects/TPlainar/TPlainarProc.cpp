/*
 * Turns the two slider values into filter settings scaled by the decimation and runs Plainar on
 * the half-resolution plane.
 */
#include "TPlainarProc.h"
#include "KvLog.h"
#include "Plainar.h"

#include <QDebug>
#include <algorithm>
#include <climits>

TPlainarProc::TPlainarProc(QObject *effect) : TImProcHalfIn(effect) {}

// Grows mainly with the fourth power of s: maxSide 1000 with s 1 gives 753 at dec 1 and 376 at dec
// 2. The cap avoids an undefined conversion to int.
int TPlainarProc::filterSize(int maxSide, float s, int dec)
{
    const float s2 = s * s;
    const float s4 = s2 * s2;
    const float v = float(maxSide) * s4 * 0.75f + 3.0f + s * 0.25f;
    const double size = double(v) * (1.0 / dec);
    return size < double(INT_MAX) ? int(size) : INT_MAX;
}

float TPlainarProc::sharpenAmount(float t, int dec)
{
    return float(double(t) * 10.0 / dec);
}

cv::Mat TPlainarProc::outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params)
{
    const float s = params.value(QStringLiteral("plainar")).toFloat();
    const float t = params.value(QStringLiteral("sharpenRadius")).toFloat();
    qCDebug(lcEffects) << "plainar:" << s << " shapren:" << t << " dec:" << dec;
    Plainar filter;
    filter.size = filterSize(std::max(halfRGBA.rows, halfRGBA.cols), s, dec);
    filter.sharpenAmount = sharpenAmount(t, dec);
    cv::Mat out;
    filter.proc(halfRGBA, out);
    return out;
}
