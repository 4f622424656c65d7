#pragma once

#include <opencv2/imgproc.hpp>

// Brute-force area opening (4-connectivity): a pixel keeps the highest threshold t at which
// its connected component of {plane >= t} has at least `area` pixels.
inline cv::Mat bruteAreaOpening(const cv::Mat &plane, int area)
{
    double lo, hi;
    cv::minMaxLoc(plane, &lo, &hi);
    cv::Mat out(plane.size(), CV_8U, cv::Scalar(lo));
    cv::Mat labels, stats, centroids;
    for (int t = int(lo) + 1; t <= int(hi); ++t) {
        const cv::Mat mask = plane >= t;
        cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
        for (int y = 0; y < plane.rows; ++y)
            for (int x = 0; x < plane.cols; ++x) {
                const int l = labels.at<int>(y, x);
                if (l > 0 && stats.at<int>(l, cv::CC_STAT_AREA) >= area)
                    out.at<uchar>(y, x) = uchar(t);
            }
    }
    return out;
}
