#pragma once

#include <opencv2/core.hpp>

// Fills a healed stroke: a source patch whose ring around the stroke matches best, blended in by
// Poisson blending; inpainting where no patch fits.
class SpotHealFill
{
public:
    // Heals the pixels of mask (8-bit, 255 inside, same size as bgr) in place and returns the mask
    // of the pixels written (the stroke and a thin band around it). The image around the stroke is
    // where sources are looked for; its outer two pixels are never written.
    static cv::Mat heal(cv::Mat &bgr, const cv::Mat &mask);
    // How far around the stroke's box the image should reach for the search, in pixels.
    static int searchMargin(const cv::Size &strokeBox);
    // Inpainting, the fallback.
    static void inpaint(cv::Mat &bgr, const cv::Mat &mask);
    // Ring width around a stroke box.
    static int ringWidth(const cv::Size &strokeBox);
    // Best source shift for the stroke, or false when no source fits better than a flat fill.
    static bool findPatch(const cv::Mat &bgr, const cv::Mat &region, const cv::Mat &ring, cv::Point &shift);
};
