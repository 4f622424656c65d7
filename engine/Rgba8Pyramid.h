#pragma once

#include <opencv2/core.hpp>

// One pyramid step of 8-bit four-channel rows fused with the luma pass (down) or with putting the
// full-resolution luma back (up), in AVX2. Every value equals what cv::pyrDown / cv::pyrUp with
// BORDER_REFLECT_101 and the per-pixel luma passes of ESTImage give.
class Rgba8Pyramid
{
public:
    // True when this processor runs the fused rows and the image is large enough for them.
    static bool usable(const cv::Size &full);
    // Tests switch the fused rows off to check the plain path on the same machine.
    static void setEnabled(bool on);

    // Rows [r0, r1) of half (the step down of src, ceil(cols/2) x ceil(rows/2)) and the luma of
    // src rows [2 r0, min(2 r1, src.rows)) into y.
    static void downRows(const cv::Mat &src, int r0, int r1, cv::Mat &half, cv::Mat &y);
    // Rows [2 r0, min(2 r1, out.rows)) of out: the step up of half to out's size with the luma
    // of y put back (R, G, B at bytes 0, 1, 2; at 2, 1, 0 when bgra), alpha from the step up.
    static void upRows(const cv::Mat &half, const cv::Mat &y, int r0, int r1, cv::Mat &out, bool bgra);
};
