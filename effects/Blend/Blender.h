#pragma once

#include <opencv2/core.hpp>

// Stateless CPU compositor: top ("A") over base ("B") with a blend mode, an opacity and an
// optional 8-bit per-pixel mask. Layouts: CV_8UC3, CV_16UC3, CV_8UC4 (alpha becomes 255).
class Blender
{
public:
    enum Mode { Normal = 1, Multiply = 4, Screen = 9, Overlay = 13, SoftLight = 14, HardLight = 15 };

    static void proc(cv::Mat &out, const cv::Mat &top, const cv::Mat &base, int mode, float opacity,
                     const cv::Mat &mask, bool resizeMask);
};
