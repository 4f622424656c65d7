#pragma once

#include <opencv2/core.hpp>

#include <algorithm>

// Runs fn(y0, y1) over bands of rows [0, rows) on OpenCV's thread pool.
// Bands are at least minRows tall so small images stay on one thread.
template <typename Fn>
void forRowBands(int rows, Fn &&fn, int minRows = 16)
{
    if (rows <= 0)
        return;
    const int threads = std::max(1, cv::getNumThreads());
    const int bands = std::max(1, std::min(rows / std::max(1, minRows), threads * 4));
    if (bands == 1) {
        fn(0, rows);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &r) {
        const int y0 = int(int64_t(rows) * r.start / bands);
        const int y1 = int(int64_t(rows) * r.end / bands);
        if (y1 > y0)
            fn(y0, y1);
    });
}
