#pragma once

#include <opencv2/core.hpp>

// Fills a healed stroke: a source patch whose ring around the stroke matches best, blended in by
// Poisson blending; frequency-selective inpainting, blended in the same way, where no patch fits.
class SpotHealFill
{
public:
    // The source of a stroke's fill: a shift in the given image's pixels, or none (inpainting).
    struct Source
    {
        bool patch = false;
        cv::Point shift;
    };

    // Heals the pixels of mask (8-bit, 255 inside, same size as bgr) in place and returns the mask
    // of the pixels written (the stroke). The image around the stroke is where sources are looked
    // for; its outer pixels are never written. With a hint (a source found before for the same
    // stroke) only shifts within hintRange of it are tried; found, when given, receives the source.
    static cv::Mat heal(cv::Mat &bgr, const cv::Mat &mask, const Source *hint = nullptr, int hintRange = 0,
                        Source *found = nullptr);
    // How far around the stroke's box the image should reach for the search, in pixels.
    static int searchMargin(const cv::Size &strokeBox);
    // Ring width around a stroke box.
    static int ringWidth(const cv::Size &strokeBox);
    // Best source shift for the region, judged on ring; false when no source fits better than a
    // flat fill. Candidates come from a reduced image and are refined at full resolution; with a
    // hint only shifts within hintRange of it are tried (a search follows when none fits the image).
    // No source overlaps the region.
    static bool findPatch(const cv::Mat &bgr, const cv::Mat &region, const cv::Mat &ring, cv::Point &shift,
                          const cv::Point *hint = nullptr, int hintRange = 0);
    // Poisson blending: inside region the image takes the differences between neighbours of the
    // pixels shift away, and meets the image's own pixels around region without a step.
    static void blend(cv::Mat &bgr, const cv::Mat &region, const cv::Point &shift);
    // Inpainting (on a reduced image for a large region) as the source of the same blending.
    static void inpaintFill(cv::Mat &bgr, const cv::Mat &region);
    // Searches over a stroke's whole surroundings so far (tests count the reuse of sources with it).
    static long searches();
};
