#pragma once

#include "ColourStage.h"
#include "TImProcHalfIn.h"

#include <array>
#include <opencv2/core.hpp>

class TLut16U;

// Lucidel's processor: detail layer and three local-filter bands once per input; per
// parameter change band gains, a tone curve and the colour stage at half resolution.
class LucidelProc : public TImProcHalfIn
{
public:
    explicit LucidelProc(QObject *effect);
    ~LucidelProc() override;

    bool procInputs(ESTImage input, ESTImage input1) override;
    cv::Mat outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params) override;

    struct Gains
    {
        float detail;   // s
        float low;      // d
        float medium;   // f
        float high;     // e
        float normaliser; // k
    };
    static Gains gains(float sharpness, float low, float medium, float high, const float thresholds[3]);

    const cv::Mat &detail() const { return detail16; }
    const cv::Mat &band(int i) const { return bands[i]; }
    const cv::Mat &base() const { return base16; }
    const ColourStage &colourStage() const { return stage; }

private:
    cv::Mat recomposeLuma(float brightness, float shadow, float highlight, float sharpness, float low,
                          float medium, float high);

    cv::Mat detail16;
    cv::Mat bands[3];
    cv::Mat base16;
    ColourStage stage;
    std::array<float, 7> lastLuma{}; // the luma keys of the last request, in recomposeLuma's order
    const float levelThresholds[3] = {0.08f, 0.16f, 0.24f};
    TLut16U *toneLut = nullptr;
};

// (x - y + 65536) >> 1 per pixel of two 16-bit planes: the halved signed difference plus 32768.
cv::Mat bandDifference16(const cv::Mat &x, const cv::Mat &y);
