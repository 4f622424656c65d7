#pragma once

#include <opencv2/core.hpp>

// Guided filter (He, Sun, Tang) of one single-channel image against a single-channel guide,
// with the fit done on an integer-decimated guide and the coefficients brought back up.
// Failures are thrown as constant C strings beginning "ERROR - TGFilter::".
class TGFilter
{
public:
    TGFilter();
    virtual ~TGFilter();

    TGFilter(const TGFilter &) = delete;
    TGFilter &operator=(const TGFilter &) = delete;

    // Prepares (or reuses) the decimated guide and its window statistics.
    void gFc1_estimatePrecomp(const cv::Mat &guide, int dec, int radius, float eps, bool force);
    // Filters image in place against the full-resolution guide.
    void gFc1_applyUp(const cv::Mat &guide, cv::Mat &image);
    // Decimates src by the factor in force into dst as normalised 32-bit float.
    void updateDecdata(cv::Mat &dst, const cv::Mat &src) const;

    int decimation() const { return dec; }
    int windowRadius() const { return radius; }
    float regularization() const { return eps; }

private:
    int dec = -1;
    int radius = -1;
    float eps = 1e-9f;
    cv::Mat meanA;
    cv::Mat meanB;
    cv::Mat guideDec;
    cv::Mat meanI;
    cv::Mat varI;
};
