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
// A new matrix whose memory the kernel may back with large pages (far fewer page faults on the
// first write of a full-size image), or a recycled buffer of the same size; contents undefined.
cv::Mat largeMat(int rows, int cols, int type);
// The same advice for a buffer already allocated.
void adviseLargePages(void *data, size_t bytes);
}
