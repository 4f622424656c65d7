#pragma once

#include <QImage>
#include <opencv2/core.hpp>
#include <vector>

namespace CvUtils {
// 32-bit QImage to an R, G, B, A matrix; other formats give an empty matrix.
cv::Mat qImageToMat(const QImage &image);
// Interleaves single-channel 8-bit, 16-bit or float planes into out.
void merge(const std::vector<cv::Mat> &planes, cv::Mat &out);
// Separates the channels of an 8UC4, 8UC3, 16UC3 or 32FC3 matrix.
void split(const cv::Mat &src, std::vector<cv::Mat> &planes);
}
