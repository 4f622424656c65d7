/*
 * Declares a processor that holds its coefficients, filter, program manager and framebuffers
 * through raw pointers and deletes them in its destructor.
 */
#pragma once

#include "ESFbo.h"
#include "HslCoefficients.h"
#include "TImProcHalfIn.h"

#include <opencv2/core.hpp>

class GLProgramManager;
class HSLAdjustFilter;

// HSLadjust's processor: one GPU pass of HSLAdjustFilter over the half-resolution colour plane.
class HSLadjustProc : public TImProcHalfIn
{
public:
    explicit HSLadjustProc(QObject *effect);
    ~HSLadjustProc() override;

    bool procInputs(ESTImage input, ESTImage input1) override;
    cv::Mat outputHRGBA(const cv::Mat &halfRGBA, int dec, const QVariantMap &params) override;

    void prepareFilter();
    void buildCoefficients(const float hue[8], const float sat[8], const float lum[8], float hueAll, float satAll,
                           float lumAll);

    const HslCoefficients &coefficients() const { return *coeffs; }
    // Null until prepareFilter has run; the processor keeps ownership.
    HSLAdjustFilter *filter() const;

private:
    // These hold the scaled values of the last rendered request, not the raw sliders, in the order
    // of HSLadjust::bandNames.
    float bandLum[8] = {};
    float bandSat[8] = {};
    float bandHue[8] = {};
    float lumAll = 0.0f;
    float satAll = 0.0f;
    float hueAll = 0.0f;
    HslCoefficients *coeffs;
    // Both framebuffers stay null until procInputs accepts an input, and outputHRGBA tests for
    // that.
    ESFbo *inputFbo = nullptr;
    ESFbo *outputFbo = nullptr;
    GLProgramManager *programs;
    HSLAdjustFilter *ownedFilter = nullptr;
};
