#pragma once

#include <opencv2/core.hpp>

// Exif "Orientation" (1..8): how the stored pixels turn into the upright picture and back.
class ExifOrientation
{
public:
    // Stored layout to display layout; values outside 2..8 change nothing.
    static void apply(cv::Mat &m, int orientation);
    // Display layout back to the stored layout.
    static void undo(cv::Mat &m, int orientation);
};
