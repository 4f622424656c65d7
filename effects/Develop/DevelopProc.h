#pragma once

#include "ColourStage.h"
#include "TImProcHalfIn.h"

#include <array>
#include <opencv2/core.hpp>

class TLut16U;

// Develop's processor: luma split into detail, local contrast and base once per input;
// per parameter change a tone curve, two gains and the colour stage at half resolution.
class DevelopProc : public TImProcHalfIn
{
public:
    explicit DevelopProc(QObject *effect);
    ~DevelopProc() override;

    bool procInputs(ESTImage input, ESTImage input1) override;
    cv::Mat outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params) override;
    virtual bool releaseCache();

    struct Gains
    {
        float local;   // f, local-contrast gain
        float detail;  // g, fine-detail gain (after the dynamic boost)
        float contrast; // curve contrast
    };
    static Gains gains(float dynamic, float details, float localThreshold);

    // Self-guided smoothing of the half luma (0..1): base = smoothed, detail = luma - base.
    static int guidedRadius(int dec);
    static float guidedEps(int dec);
    static void splitDetail(const cv::Mat &halfY8, int dec, cv::Mat &base, cv::Mat &detail);

    const cv::Mat &detail() const { return detailPlane; }
    const cv::Mat &local() const { return localPlane; }
    const cv::Mat &localBase() const { return localBase16; }
    const ColourStage &colourStage() const { return stage; }

private:
    cv::Mat recomposeLuma(float brightness, float shadow, float highlight, float dynamic, float details);

    cv::Mat detailPlane;
    cv::Mat localPlane;
    cv::Mat localBase16;
    ColourStage stage;
    std::array<float, 5> lastLuma{}; // brightness, shadow, highlight, dynamic, details of the last request
    const float localThreshold = 0.2f;
    TLut16U *toneLut = nullptr;
};
