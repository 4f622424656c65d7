/*
 * Blends the module result over its input through the painted mask and can tint the held-back
 * areas red. updateOutput() first settles the cases that need no blending, then resamples the
 * half-size mask onto the result's grid with cutMask() and blends there. The output keeps the
 * module result's size, decimation and offset.
 */
#include "MaskBlendProc.h"
#include "Blender.h"
#include "MaskBlend.h"

#include <opencv2/imgproc.hpp>

MaskBlendProc::MaskBlendProc(QObject *effect) : TImProc(effect) {}

bool MaskBlendProc::isSameParams(const QVariantMap &a, const QVariantMap &b) const
{
    for (const char *k : {"maskRev", "opacity", "showStroke"}) {
        if (a.value(QLatin1String(k)) != b.value(QLatin1String(k)))
            return false;
    }
    // Tells an absent revision from one that is present but compares equal to an invalid value.
    return a.contains(QStringLiteral("maskRev")) == b.contains(QStringLiteral("maskRev"));
}

cv::Mat MaskBlendProc::cutMask(const cv::Mat &mask, const cv::Size &size, int dec, const QPoint &offset)
{
    // Result pixel i covers full pixels offset + i*dec .. + dec; its centre in mask pixels.
    const double s = dec / 2.0;
    // At dec 2 and offset 0 this is the identity, since both grids then match; at dec 1 the scale
    // is 0.5 and the shift -0.25.
    const cv::Matx23d m(s, 0, (offset.x() + 0.5 * dec) / 2.0 - 0.5, 0, s, (offset.y() + 0.5 * dec) / 2.0 - 0.5);
    cv::Mat out;
    // The matrix leads from result to mask pixels, hence the inverse-map flag; border replication
    // continues the mask's edge values outwards.
    cv::warpAffine(mask, out, m, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return out;
}

ESTImage MaskBlendProc::updateOutput(ESTImage, ESTImage in, ESTImage in1, QVariantMap params)
{
    if (in1.isEmpty())
        return in;
    if (in.isEmpty())
        return in1;
    const cv::Mat mask = params.value(QStringLiteral("mask")).value<cv::Mat>();
    const float opacity = params.value(QStringLiteral("opacity"), 1.0).toFloat();
    const bool tint = params.value(QStringLiteral("showStroke")).toBool();
    if (mask.empty() && opacity >= 1.f && !tint)
        return in1;
    // The sizes must agree, because the output has to keep the module result's size.
    if (opacity <= 0.f && !tint && in.toRGBA().size() == in1.toRGBA().size())
        return in;
    const cv::Mat top = in1.toRGBA();
    cv::Mat base = in.toRGBA();
    if (base.size() != top.size())
        cv::resize(base, base, top.size(), 0, 0, cv::INTER_LINEAR);
    const int dec = std::max(1, in1.dec());
    const cv::Mat m = mask.empty() ? cv::Mat(top.size(), CV_8UC1, cv::Scalar(255))
                                   : cutMask(mask, top.size(), dec, in1.offset());
    cv::Mat out;
    Blender::proc(out, top, base, Blender::Normal, opacity, m, false);
    if (tint) {
        for (int y = 0; y < out.rows; ++y) {
            cv::Vec4b *o = out.ptr<cv::Vec4b>(y);
            const uchar *h = m.ptr<uchar>(y);
            for (int x = 0; x < out.cols; ++x) {
                // A mask of 0 gives half red, 255 leaves the pixel alone.
                const float t = 0.5f * (255 - h[x]) / 255.f;
                if (t <= 0.f)
                    continue;
                o[x][0] = cv::saturate_cast<uchar>(o[x][0] * (1.f - t) + 255.f * t);
                o[x][1] = cv::saturate_cast<uchar>(o[x][1] * (1.f - t));
                o[x][2] = cv::saturate_cast<uchar>(o[x][2] * (1.f - t));
            }
        }
    }
    return ESTImage(out, in1.dec(), in1.offset());
}
