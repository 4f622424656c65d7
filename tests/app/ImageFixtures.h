#pragma once

#include <OpenImageIO/imageio.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

// Small image files written and read back through OpenImageIO for the reader and writer tests.
namespace fixtures {

using SpecEdit = std::function<void(OIIO::ImageSpec &)>;

// Writes m (8U or 16U, 1..4 channels) to path; edit may add attributes or tiling.
bool write(const std::string &path, const cv::Mat &m, const SpecEdit &edit = {});
// The file's pixels in their stored layout and sample format; config, when given, is the reader's
// input configuration (e.g. "oiio:UnassociatedAlpha").
cv::Mat read(const std::string &path, OIIO::ImageSpec *spec = nullptr, const OIIO::ImageSpec *config = nullptr);
QByteArray resource(const QString &path);
QByteArray fileBytes(const QString &path);
void setProfile(OIIO::ImageSpec &spec, const QByteArray &icc);
// Largest absolute difference between two matrices of one size and type.
double maxDiff(const cv::Mat &a, const cv::Mat &b);
// Columns of distinct, saturated and grey colours (RGB, 8-bit).
cv::Mat colourChart(int w, int h);
// A w x h 8-bit RGB PNG of ramps and fine texture, written a row at a time (large photos).
bool writeLargePhoto(const std::string &path, int w, int h);

} // namespace fixtures
