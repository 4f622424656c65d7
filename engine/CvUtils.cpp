/*
 * Converts between Qt and OpenCV pixel layouts, joins and separates matrix channels, and asks the
 * kernel for large pages behind big buffers. Unsupported input is not treated as an error: the
 * conversion returns an empty matrix and merging leaves its output as it was. The functions are
 * independent of each other and need no order of calls.
 */
#include "CvUtils.h"
#include "KvLog.h"

#include "LargeMatAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QDebug>

namespace CvUtils {

cv::Mat qImageToMat(const QImage &image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return cv::Mat();
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        break;
    default:
        qCDebug(lcEngine) << "CvUtils::qImageToMat - unsupported QImage format:" << int(image.format());
        return cv::Mat();
    }
    cv::Mat out(image.height(), image.width(), CV_8UC4);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *s = image.constScanLine(y);
        uchar *o = out.ptr<uchar>(y);
        for (int x = 0; x < image.width(); ++x, s += 4, o += 4) {
            o[0] = s[2];
            o[1] = s[1];
            o[2] = s[0];
            o[3] = s[3];
        }
    }
    return out;
}

void merge(const std::vector<cv::Mat> &planes, cv::Mat &out)
{
    if (planes.empty())
        return;
    const cv::Mat &first = planes[0];
    const int n = int(planes.size());
    int depth;
    switch (first.type()) {
    case CV_8UC1: depth = CV_8U; break;
    case CV_16UC1: depth = CV_16U; break;
    case CV_32FC1: depth = CV_32F; break;
    default: return;
    }
    out.create(first.rows, first.cols, CV_MAKETYPE(depth, n));
    cv::merge(planes, out);
}

void split(const cv::Mat &src, std::vector<cv::Mat> &planes)
{
    planes.resize(size_t(src.channels()));
    switch (src.type()) {
    case CV_8UC4:
    case CV_8UC3:
    case CV_16UC3:
    case CV_32FC3:
        cv::split(src, planes);
        break;
    // The vector already has one entry per channel, but nothing fills it: a CV_8UC1 source leaves
    // its single entry as it was.
    default:
        break;
    }
}

} // namespace CvUtils

void CvUtils::adviseLargePages(void *data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const size_t huge = size_t(2) << 20;
    if (!data || bytes < 4 * huge)
        return;
    // The start is rounded up and the end down, so the advice covers only whole 2 MiB blocks
    // inside the buffer: 10 MiB at address 5 MiB gives 6 to 14 MiB.
    const uintptr_t start = (uintptr_t(data) + huge - 1) & ~uintptr_t(huge - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~uintptr_t(huge - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

cv::Mat CvUtils::largeMat(int rows, int cols, int type)
{
    cv::Mat m;
    // Has to come before create(), which takes its memory from the allocator set at that moment.
    m.allocator = LargeMatAllocator::instance();
    m.create(rows, cols, type);
    return m;
}
