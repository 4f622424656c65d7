/*
 * Turns the parameters and image sizes of a request into the numbers the flow effect works with.
 * workPlan picks the working size and the scale U, and lineWidth and flowSigma use that U to turn
 * slider values into widths that follow the image scale. firstChangedStep compares two parameter
 * maps through stepOf to find the earliest step to redo. The hue and selective colour rules are
 * forwarded to GLHSLAdjust.
 */
#include "FlowRules.h"
#include "ParamSteps.h"
#include "GLHSLAdjust.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>

float FlowRules::rawParam(const QVariantMap &params, const QString &key)
{
    // A missing key gives an invalid variant, whose conversion fails below and so reads as 0.
    const QVariant v = params.value(key);
    if (v.userType() == QMetaType::Float)
        return v.value<float>();
    bool ok = false;
    const float f = v.toFloat(&ok);
    return ok ? f : 0.0f;
}

float FlowRules::clampParam(const QVariantMap &params, const QString &key, float low, float high)
{
    // A missing key reads as 0 and is then clamped: with low = 0.2 it gives 0.2.
    const float v = rawParam(params, key);
    if (low > v)
        return low;
    if (v > high)
        return high;
    return v;
}

const QStringList &FlowRules::stage1Keys()
{
    // The same sixteen keys are given to Base1, Sharpen1 and Flow1 in stepOf, so a change to one
    // list has to be made in the other.
    static const QStringList keys = {"sharpness", "linewidth",     "threshold",  "colorization",
                                     "saturation", "brightness",   "contrast",   "hue",
                                     "basesharpness", "baseradius", "radius",    "diffusion",
                                     "scarify",    "inverse",       "vignetteSpread", "vignetteSize"};
    return keys;
}

int FlowRules::stepOf(const QString &key)
{
    // Built once, on the first call. "radius" gives Flow1 (2), while "hsl.hue.red" is in no list
    // and gives Finish (6).
    static const QHash<QString, int> steps = [] {
        QHash<QString, int> h;
        const QList<QPair<int, QStringList>> reads = {
            {Base1, {"basesharpness", "baseradius"}},
            {Sharpen1, {"sharpness", "linewidth", "threshold", "colorization", "saturation", "brightness", "contrast",
                        "hue", "inverse", "vignetteSpread", "vignetteSize"}},
            {Flow1, {"radius", "diffusion", "scarify"}},
            {Base2, {"basesharpness1", "baseradius1"}},
            {Sharpen2, {"sharpness1", "linewidth1", "colorization1", "saturation1", "brightness1", "threshold1", "hue1",
                        "contrast1", "inverse1"}},
            {Flow2, {"radius1", "diffusion1", "scarify1"}},
            {Smudge, {"smudgesize"}},
            {StepCount, {"runningMode"}}};
        for (const auto &r : reads)
            for (const QString &k : r.second)
                h.insert(k, r.first);
        return h;
    }();
    return steps.value(key, Finish);
}

int FlowRules::firstChangedStep(const QVariantMap &a, const QVariantMap &b)
{
    // If both "sharpness1" and "radius1" differ, the result is Sharpen2 (4), the earlier of the
    // two steps.
    return ParamSteps::firstChanged(a, b, &stepOf, StepCount);
}

bool FlowRules::sameKeys(const QVariantMap &a, const QVariantMap &b, const QStringList &keys)
{
    for (const QString &k : keys) {
        if (a.value(k) != b.value(k))
            return false;
    }
    return true;
}

bool FlowRules::atDefaults(const QVariantMap &params, const QVariantMap &defaults)
{
    // Only the keys of params are walked, so an empty map is at defaults and a default missing
    // from params is no difference.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        if (it.value() != defaults.value(it.key()))
            return false;
    }
    return true;
}

FlowRules::WorkPlan FlowRules::workPlan(const QSize &full, const QSize &in, int inDec, bool highRes,
                                        int maxTexture)
{
    WorkPlan p;
    const int limit = highRes ? 4096 : 2048;
    // Equal sizes mean the whole image is asked for. With highRes, 5000 x 3000 is over 4096 and
    // becomes 2500 x 1500 with dec 2; an odd side rounds up.
    if (full == in) {
        if (full.width() > limit || full.height() > limit) {
            p.source = HalfPlane;
            p.dec = 2;
            p.size = QSize((full.width() + 1) / 2, (full.height() + 1) / 2);
        } else {
            p.source = FullPlane;
            p.dec = 1;
            p.size = full;
        }
    } else {
        p.source = RegionPlane;
        p.dec = inDec;
        p.size = in;
    }
    // A plane the GL cannot hold is halved until it fits.
    while (maxTexture > 0 && (p.size.width() > maxTexture || p.size.height() > maxTexture)) {
        // Rounding up keeps a side from reaching 0. With maxTexture 4096, 9000 x 6000 goes to 4500
        // x 3000 and then 2250 x 1500: two halvings, and dec is multiplied by 4.
        p.size = QSize((p.size.width() + 1) / 2, (p.size.height() + 1) / 2);
        p.dec *= 2;
        ++p.halvings;
    }
    // Taken after the loop so that U matches the final dec: a full image of 4096 x 3072 at dec 2
    // gives 3072 / 1024 / 2 = 1.5.
    p.U = scaleU(full, p.dec);
    return p;
}

float FlowRules::scaleU(const QSize &full, int dec)
{
    // An empty image or a dec of 0 gives scale 0 instead of a division by zero.
    if (full.width() <= 0 || full.height() <= 0 || dec <= 0)
        return 0.0f;
    return float(double(std::min(full.width(), full.height())) / 1024.0 / double(dec));
}

float FlowRules::lineWidth(float width, float U)
{
    // Width 0 still gives 1; width 0.5 at U = 2 gives 25.
    return float(double(width * U * 24.0f) + 1.0);
}

float FlowRules::flowSigma(float radius, float U)
{
    // Radius 1 at U = 2 gives 81; at U = 4 it would be 161 and is cut to 120.
    const float sigma = float(double(radius * 40.0f * U) + 1.0);
    return sigma > 120.0f ? 120.0f : sigma;
}

int FlowRules::guidedRadius(float radius)
{
    // The cast drops the fraction: radius 0.2 gives 7.4 and so 7. The working scale plays no part
    // here.
    return int(double(radius * 32.0f) + 1.0);
}

float FlowRules::guidedEps(float baseeps)
{
    const double e = double(baseeps) * 0.2;
    // The small term keeps the result above zero when baseeps is 0.
    return float(e * e + double(1e-8f));
}

int FlowRules::smudgeSteps(float size)
{
    // Size 0 gives one step, and 0.5 gives 1 + 37 = 38.
    return 1 + int(75.0f * size);
}

void FlowRules::fillGaussTable(cv::Mat &table, float sigma)
{
    // Entry 511 is the centre, so the entries cover distances -511 to 511. Sigma must be above 0,
    // or the centre becomes 0 / 0.
    table.create(1023, 1, CV_32F);
    const float s = std::min(sigma, 511.0f);
    const float twoS2 = float(2.0 * double(s) * double(s));
    for (int i = 0; i < 1023; ++i) {
        const float d = float(i - 511);
        table.at<float>(i) = std::exp(-(d * d) / twoS2);
    }
    table.at<float>(511) *= 0.5f;
}

void FlowRules::detailBoost(const cv::Mat &orig, const cv::Mat &base, float sharpness, cv::Mat &out)
{
    CV_Assert(orig.type() == CV_8UC4 && base.type() == CV_8UC4 && orig.size() == base.size());
    // The shaped difference depends only on t = o - b, so it is tabulated once.
    float shaped[511];
    // Below zero the difference shrinks evenly: -0.5 keeps half of it, and -1 leaves the base
    // alone.
    if (sharpness < 0.0f) {
        const float k = sharpness + 1.0f;
        for (int t = -255; t <= 255; ++t)
            shaped[t + 255] = float(t) * k;
    } else {
        // Above zero small differences grow most: at sharpness 1, k is 1/3 and t = 32 becomes
        // about 128, while 255 stays 255. Sharpness 0 gives k = 1 and returns the original.
        const float k = 1.0f / (2.0f * sharpness + 1.0f);
        for (int t = -255; t <= 255; ++t) {
            const float mag = 255.0f * std::pow(float(std::abs(t)) / 255.0f, k);
            // The power is taken of the magnitude and the sign put back, since a negative base
            // with a fractional exponent gives NaN.
            shaped[t + 255] = t < 0 ? -mag : mag;
        }
    }
    out.create(orig.size(), CV_8UC4);
    // Rows can run in parallel because each writes only its own output row. The byte difference
    // lies in -255..255, so adding 255 stays inside the 511 entries.
    cv::parallel_for_(cv::Range(0, orig.rows), [&](const cv::Range &r) {
        for (int y = r.start; y < r.end; ++y) {
            const uchar *o = orig.ptr<uchar>(y);
            const uchar *b = base.ptr<uchar>(y);
            uchar *d = out.ptr<uchar>(y);
            for (int x = 0; x < orig.cols * 4; x += 4) {
                for (int c = 0; c < 3; ++c)
                    d[x + c] = cv::saturate_cast<uchar>(float(b[x + c]) + shaped[o[x + c] - b[x + c] + 255]);
                d[x + 3] = o[x + 3];
            }
        }
    });
}

float FlowRules::hueBandWeight(int band, float h)
{
    return GLHSLAdjust::hueBandWeight(band, h);
}

void FlowRules::buildHueWeightTables(cv::Mat &table1, cv::Mat &table2)
{
    GLHSLAdjust::buildHueWeightTables(table1, table2);
}

void FlowRules::hslCoefficients(const QVariantMap &params, QMatrix4x4 &coeff1, QMatrix4x4 &coeff2,
                                QVector4D &overall)
{
    GLHSLAdjust::hslCoefficients(params, coeff1, coeff2, overall);
}
