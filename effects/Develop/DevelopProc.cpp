/*
 * Splits the half-resolution luma once per input into a smooth 16-bit base, a local-contrast plane
 * and a fine-detail plane, and recombines them for each set of parameters. procInputs fills the
 * planes and prepares the colour stage; outputHRGBA then hands the stage a callback to
 * recomposeLuma, which is called when the luma has to be made again.
 */
#include "DevelopProc.h"
#include "KvLog.h"

#include "LocalFilter.h"
#include "TGFilter.h"
#include "TLut16U.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

DevelopProc::DevelopProc(QObject *effect) : TImProcHalfIn(effect) {}

DevelopProc::~DevelopProc()
{
    delete toneLut;
    stage.release();
}

int DevelopProc::guidedRadius(int dec)
{
    // The radius shrinks with the reduction so that it spans a similar part of the picture: 4 at
    // dec 1, 2 at dec 2, and 1 from dec 4 on.
    return std::max(1, int(4.0 / dec + 0.5));
}

float DevelopProc::guidedEps(int dec)
{
    return float(0.001 / std::sqrt(double(dec)));
}

void DevelopProc::splitDetail(const cv::Mat &halfY8, int dec, cv::Mat &base, cv::Mat &detail)
{
    halfY8.convertTo(base, CV_32F, 1.0 / 255.0);
    // The copy keeps the unsmoothed luma, because the filter writes its result over base.
    detail = base.clone();
    {
        TGFilter filter;
        filter.gFc1_estimatePrecomp(base, 1, guidedRadius(dec), guidedEps(dec), false);
        filter.gFc1_applyUp(base, base);
    }
    detail -= base;
}

bool DevelopProc::procInputs(ESTImage input, ESTImage)
{
    if (input.isEmpty())
        return false;
    qCDebug(lcEffects) << "Develop::procInputs() - enter";
    const int dec = input.dec();

    cv::Mat base;
    splitDetail(input.halfY(), dec, base, detailPlane);

    cv::Mat base16;
    base.convertTo(base16, CV_16U, 65535.0);
    cv::Mat lf(base16.size(), CV_16U);
    {
        LocalFilter filter(8, 16);
        filter.setRemapCurve(16, localThreshold, 4.0f, 1.0f, float(0.01 / std::sqrt(double(dec))));
        filter.apply(base16, lf);
    }
    cv::Mat lfFloat;
    lf.convertTo(lfFloat, CV_32F, 1.0 / 65535.0);
    // Taken from the float base, so lf, localPlane and detailPlane add up to the input luma again.
    localPlane = base - lfFloat;
    localBase16 = lf;

    const cv::Mat half = input.halfRGBA();
    stage.createTextures(half.cols, half.rows);
    stage.createPrograms();
    return true;
}

DevelopProc::Gains DevelopProc::gains(float dynamic, float details, float threshold)
{
    Gains r;
    r.local = dynamic > 0.0f ? 1.0f + 1.5f * dynamic : 1.0f + 0.85f * dynamic;
    r.detail = details > 0.0f ? 1.0f + 2.0f * details : float(1.0 + 0.75 * double(details));
    r.contrast = 1.0f;
    // Stronger local contrast flattens the curve and lifts the detail. With dynamic 0.5, details 0
    // and threshold 0.2, local is 1.75, contrast 0.8125 and detail 1.9375.
    if (r.local >= 1.0f) {
        r.contrast = std::max(0.0f, 1.0f - (r.local - 1.0f) * threshold * 1.25f);
        r.detail *= 1.0f + 1.25f * (r.local - 1.0f);
    }
    return r;
}

cv::Mat DevelopProc::recomposeLuma(float brightness, float shadow, float highlight, float dynamic, float details)
{
    if (!toneLut)
        toneLut = new TLut16U(0, 6, 8191, 0.35f);
    const Gains k = gains(dynamic, details, localThreshold);
    // The curve is applied in place, and localBase16 must survive for the next parameter change.
    cv::Mat t = localBase16.clone();
    toneLut->setToneCurve(shadow, brightness, highlight, k.contrast);
    toneLut->apply(t);

    cv::Mat y8(t.size(), CV_8U);
    for (int r = 0; r < t.rows; ++r) {
        const ushort *tp = t.ptr<ushort>(r);
        const float *lp = localPlane.ptr<float>(r);
        const float *dp = detailPlane.ptr<float>(r);
        uchar *out = y8.ptr<uchar>(r);
        // The cast rounds and clamps to 0..255. A base of 0.5, local 0.1 and detail 0.05 with both
        // gains at 1 give 0.65, stored as 166.
        for (int c = 0; c < t.cols; ++c)
            out[c] = cv::saturate_cast<uchar>((tp[c] / 65535.0f + k.local * lp[c] + k.detail * dp[c]) * 255.0f);
    }
    return y8;
}

cv::Mat DevelopProc::outputHRGBA(const cv::Mat &halfRGBA, int, const QVariantMap &params)
{
    if (!stage.hasTextures() || localBase16.empty() || halfRGBA.empty())
        return cv::Mat();
    auto v = [&params](const char *key) { return ColourStage::value(params, key); };
    const std::array<float, 5> luma = {v("brightness"), v("shadow"), v("highlight"), v("dynamic"), v("details")};
    // On a first request with these sliders at 0 this is false, yet the luma is still made, since
    // new textures force the stage to start at Luma.
    const bool lumaChanged = luma != lastLuma;
    lastLuma = luma;
    static const char *const keys[13] = {"vibrance", "saturation", "temperature", "tint", "hlHue",
                                         "hlSat",    "sdHue",      "sdSat",       "hsMidp", "vtAmount",
                                         "vtMidp",   "vtRound",    "vtFeather"};
    return stage.run(
        halfRGBA, lumaChanged, [&] { return recomposeLuma(luma[0], luma[1], luma[2], luma[3], luma[4]); },
        ColourStage::Settings::fromParams(params, keys));
}

bool DevelopProc::releaseCache()
{
    detailPlane.release();
    localPlane.release();
    localBase16.release();
    stage.release();
    delete toneLut;
    toneLut = nullptr;
    qCDebug(lcEffects) << "Develop::releaseCache()";
    return true;
}
