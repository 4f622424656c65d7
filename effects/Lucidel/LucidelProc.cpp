/*
 * Splits an input's luma into a fine detail layer, three band layers and a smooth base, then
 * rebuilds it with a gain for each layer. procInputs() does the splitting once per input and must
 * succeed before outputHRGBA(), which reads the sliders and hands the luma rebuild to the colour
 * stage. The layers are 16-bit planes centred on 32768, except the base, which holds plain luma.
 */
#include "LucidelProc.h"
#include "KvLog.h"

#include "DevelopProc.h"
#include "LocalFilter.h"
#include "RowBands.h"
#include "TLut16U.h"

#include <QDebug>
#include <cmath>

cv::Mat bandDifference16(const cv::Mat &x, const cv::Mat &y)
{
    CV_Assert(x.type() == CV_16UC1 && y.type() == CV_16UC1 && x.size() == y.size());
    cv::Mat out(x.size(), CV_16UC1);
    forRowBands(x.rows, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const ushort *xp = x.ptr<ushort>(r);
            const ushort *yp = y.ptr<ushort>(r);
            ushort *op = out.ptr<ushort>(r);
            // The offset keeps the sum positive and the halving makes it fit 16 bits: equal pixels
            // give 32768, 65535 against 0 gives 65535, and 0 against 65535 gives 0. The lowest bit
            // of the difference is lost.
            for (int c = 0; c < x.cols; ++c)
                op[c] = ushort((int(xp[c]) - int(yp[c]) + 65536) >> 1);
        }
    });
    return out;
}

LucidelProc::LucidelProc(QObject *effect) : TImProcHalfIn(effect) {}

LucidelProc::~LucidelProc()
{
    // TLut16U is only forward declared in the header, so the delete has to stand where the full
    // type is known.
    delete toneLut;
    stage.release();
}

bool LucidelProc::procInputs(ESTImage input, ESTImage)
{
    qCDebug(lcEffects) << "Lucidel::procInputsCid() - enter";
    if (input.isEmpty())
        return false;
    const int dec = input.dec();

    cv::Mat base, detail;
    DevelopProc::splitDetail(input.halfY(), dec, base, detail);
    // Stores signed detail around 32768: -1 becomes 0, 0 becomes 32768, and 1 saturates at 65535.
    detail.convertTo(detail16, CV_16U, 32768.0, 32768.0);

    cv::Mat p0;
    base.convertTo(p0, CV_16U, 65535.0);
    // The knee shrinks with the square root of the decimation: 0.005 at dec 1, 0.0025 at dec 4.
    const float knee = float(0.005 / std::sqrt(double(dec)));
    static const int levels[3] = {28, 16, 12};
    {
        LocalFilter filter(8, 16);
        cv::Mat prev = p0;
        for (int i = 0; i < 3; ++i) {
            // A fresh plane per pass, because prev shares the last one's pixels after the
            // assignment below. Each pass smooths the previous result, so the base plus twice the
            // centred bands restores the starting luma, apart from the halving's rounding.
            cv::Mat next(prev.size(), CV_16U);
            filter.setRemapCurve(levels[i], levelThresholds[i], 8.0f, 1.0f, knee);
            filter.apply(prev, next);
            bands[i] = bandDifference16(prev, next);
            prev = next;
        }
        base16 = prev;
    }

    const cv::Mat half = input.halfRGBA();
    stage.createTextures(half.cols, half.rows);
    // The table does not depend on the input, so it is built once and kept.
    if (!toneLut)
        toneLut = new TLut16U(0, 6, 8191, 0.35f);
    stage.createPrograms();
    return true;
}

LucidelProc::Gains LucidelProc::gains(float sharpness, float low, float medium, float high, const float t[3])
{
    Gains g;
    // The two slopes meet at a gain of 1 for a slider at 0. Sharpness runs from 0.2 at -1 to 4 at
    // 1, while the band gains reach 0 at -1.
    g.detail = sharpness < 0.0f ? 1.0f + 0.8f * sharpness : 1.0f + 3.0f * sharpness;
    g.low = low < 0.0f ? 1.0f + low : 1.0f + 7.0f * low;
    g.medium = medium < 0.0f ? 1.0f + medium : 1.0f + 4.0f * medium;
    g.high = high < 0.0f ? 1.0f + high : 1.0f + 2.0f * high;
    // Only boosts count towards the normaliser; a lowered band weighs 1, so cutting it does not
    // raise the contrast of the rest. With the thresholds 0.08, 0.16 and 0.24, low = 1 gives 0.336
    // / 0.616, about 0.55.
    const float wl = low < 0.0f ? 1.0f : g.low;
    const float wm = medium < 0.0f ? 1.0f : g.medium;
    const float wh = high < 0.0f ? 1.0f : g.high;
    g.normaliser = (0.5f * t[0] + 0.3f * t[1] + 0.2f * t[2] + 0.2f) /
                   (0.5f * wl * t[0] + 0.3f * wm * t[1] + 0.2f * wh * t[2] + 0.2f);
    return g;
}

cv::Mat LucidelProc::recomposeLuma(float brightness, float shadow, float highlight, float sharpness, float low,
                                   float medium, float high)
{
    const Gains g = gains(sharpness, low, medium, high, levelThresholds);
    // The factor 2 undoes the halving in bandDifference16().
    const float f2 = 2.0f * g.medium, e2 = 2.0f * g.high;
    cv::Mat b(base16.size(), CV_16U);
    forRowBands(b.rows, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const ushort *bp = base16.ptr<ushort>(r);
            const ushort *b1 = bands[1].ptr<ushort>(r);
            const ushort *b2 = bands[2].ptr<ushort>(r);
            ushort *out = b.ptr<ushort>(r);
            for (int c = 0; c < b.cols; ++c) {
                // Scaling happens around mid-grey 32768, so the normaliser compresses contrast
                // without shifting that level.
                const float v = ((float(b1[c]) - 32768.0f) * f2 + float(bp[c]) + (float(b2[c]) - 32768.0f) * e2 -
                                 32768.0f) * g.normaliser + 32768.0f;
                out[c] = cv::saturate_cast<ushort>(v);
            }
        }
    });
    // The curve works on the base and the two coarser bands only; the finest band and the detail
    // are added afterwards, so it does not reshape them.
    toneLut->setToneCurve(shadow, brightness, highlight, 1.0f);
    toneLut->apply(b);

    cv::Mat y8(b.size(), CV_8U);
    forRowBands(b.rows, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const ushort *bp = b.ptr<ushort>(r);
            const ushort *b0 = bands[0].ptr<ushort>(r);
            const ushort *dp = detail16.ptr<ushort>(r);
            uchar *out = y8.ptr<uchar>(r);
            for (int c = 0; c < b.cols; ++c) {
                // The base is halved to match the half-scale bands and detail, and 128 then brings
                // the sum to 8 bits: a flat 32768 gives 16384 / 128 = 128.
                const float v = (float(b0[c]) - 32768.0f) * g.low + 0.5f * float(bp[c]) +
                                (float(dp[c]) - 32768.0f) * g.detail;
                out[c] = cv::saturate_cast<uchar>(v / 128.0f);
            }
        }
    });
    return y8;
}

cv::Mat LucidelProc::outputHRGBA(const cv::Mat &halfRGBA, int, const QVariantMap &params)
{
    // Covers a request that comes before procInputs() has filled the layers.
    if (!toneLut || base16.empty() || halfRGBA.empty())
        return cv::Mat();
    auto v = [&params](const char *key) { return ColourStage::value(params, key); };
    const float brightness = v("exposure.brightness");
    qCDebug(lcEffects) << "LucidelProc::outputHRGBA - Brightness - " << brightness;
    // The order must match the arguments passed to recomposeLuma() below.
    const std::array<float, 7> luma = {brightness,          v("exposure.shadow"), v("exposure.highlight"),
                                       v("lucidel.sharpness"), v("lucidel.low"),     v("lucidel.medium"),
                                       v("lucidel.high")};
    const bool lumaChanged = luma != lastLuma;
    lastLuma = luma;
    static const char *const keys[13] = {
        "color.vibrance",         "color.saturation",      "color.temperature",      "color.tint",
        "splittone.highlighthue", "splittone.highlightsat", "splittone.shadowhue",   "splittone.shadowsat",
        "splittone.balance",      "vignette.amount",       "vignette.size",          "vignette.roundness",
        "vignette.transit"};
    return stage.run(
        halfRGBA, lumaChanged,
        [&] { return recomposeLuma(luma[0], luma[1], luma[2], luma[3], luma[4], luma[5], luma[6]); },
        ColourStage::Settings::fromParams(params, keys));
}
