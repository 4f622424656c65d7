#include "PSImageData.h"

#include "ColorManager.h"
#include "CvUtils.h"
#include "IpcParamBlock.h"
#include "ParamStrings.h"
#include "RowBands.h"

#include <QDebug>
#include <opencv2/imgproc.hpp>

#include <exception>
#include <iostream>
#include <vector>

namespace {

// Colour step between the host's colour space (its profile, sRGB without one) and the
// working profile. Without a profile both are sRGB and only the layouts change, exactly.
bool convertHostColours(const cv::Mat &src, cv::Mat &dst, bool toWorking, const uint8_t *profile,
                        int profileLength)
{
    if (profile && profileLength > 0) {
        const cmsUInt32Number host = (toWorking ? src : dst).depth() == CV_16U ? TYPE_RGB_16 : TYPE_RGB_8;
        return ColorManager::instance().convertWithProfileData(
            src, dst, toWorking ? host : TYPE_RGBA_8, toWorking ? TYPE_RGBA_8 : host, profile, profileLength,
            toWorking ? HostToWorking : WorkingToHost, toWorking);
    }
    if (toWorking) {
        cv::Mat rgb8;
        if (src.depth() == CV_16U)
            src.convertTo(rgb8, CV_8U, 1.0 / 257.0);
        else
            rgb8 = src;
        cv::cvtColor(rgb8, dst, cv::COLOR_RGB2RGBA);
        return true;
    }
    cv::Mat rgb;
    cv::cvtColor(src, rgb, cv::COLOR_RGBA2RGB);
    if (dst.depth() == CV_16U)
        rgb.convertTo(dst, CV_16U, 257.0);
    else
        rgb.copyTo(dst);
    return true;
}

// Rows of 16-bit samples: rowBytes even and at least 2 x width.
bool planeLayoutValid(int width, int height, int rowBytes, int bytesPerSample)
{
    return width > 0 && height > 0 && rowBytes % 2 == 0 && rowBytes >= 2 * static_cast<int64_t>(width) &&
           (bytesPerSample == 1 || bytesPerSample == 2);
}

} // namespace

namespace {

// 16-bit host samples (plane value x 2) to 8 bits exactly as convertTo(CV_8U, 1/257) rounds them.
const std::vector<uint8_t> &plane16To8()
{
    static const std::vector<uint8_t> table = [] {
        cv::Mat v(1, 32768, CV_16U), v8;
        for (int i = 0; i < 32768; ++i)
            v.at<uint16_t>(0, i) = static_cast<uint16_t>(i * 2);
        v.convertTo(v8, CV_8U, 1.0 / 257.0);
        return std::vector<uint8_t>(v8.ptr<uint8_t>(0), v8.ptr<uint8_t>(0) + 32768);
    }();
    return table;
}

} // namespace

bool planesToRgba8(int width, int height, const uint8_t *plane0, const uint8_t *plane1, const uint8_t *plane2,
                   int rowBytes, int bytesPerSample, const uint8_t *profile, int profileLength, cv::Mat &out)
{
    if (!planeLayoutValid(width, height, rowBytes, bytesPerSample))
        return false;
    try {
        const uint8_t *planes[3] = {plane0, plane1, plane2};
        auto rowOf = [&](int c, int y) {
            return reinterpret_cast<const uint16_t *>(planes[c] + static_cast<size_t>(y) * rowBytes);
        };
        if (!profile || profileLength <= 0) {
            // Both sides sRGB: straight from the planes into the working image, one pass.
            const std::vector<uint8_t> &to8 = plane16To8();
            out = CvUtils::largeMat(height, width, CV_8UC4);
            forRowBands(height, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    const uint16_t *r = rowOf(0, y), *g = rowOf(1, y), *b = rowOf(2, y);
                    uint8_t *o = out.ptr<uint8_t>(y);
                    if (bytesPerSample == 2) {
                        for (int x = 0; x < width; ++x, o += 4) {
                            o[0] = to8[r[x] & 0x7FFF];
                            o[1] = to8[g[x] & 0x7FFF];
                            o[2] = to8[b[x] & 0x7FFF];
                            o[3] = 255;
                        }
                    } else {
                        // An 8-bit host sent v x 128: take v back exactly.
                        for (int x = 0; x < width; ++x, o += 4) {
                            o[0] = static_cast<uint8_t>((r[x] & 0x7FFF) >> 7);
                            o[1] = static_cast<uint8_t>((g[x] & 0x7FFF) >> 7);
                            o[2] = static_cast<uint8_t>((b[x] & 0x7FFF) >> 7);
                            o[3] = 255;
                        }
                    }
                }
            });
            return true;
        }
        cv::Mat host(height, width, bytesPerSample == 2 ? CV_16UC3 : CV_8UC3);
        forRowBands(height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint16_t *in[3] = {rowOf(0, y), rowOf(1, y), rowOf(2, y)};
                if (bytesPerSample == 2) {
                    uint16_t *o = host.ptr<uint16_t>(y);
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            o[3 * x + c] = static_cast<uint16_t>((in[c][x] & 0x7FFF) * 2);
                } else {
                    uint8_t *o = host.ptr<uint8_t>(y);
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            o[3 * x + c] = static_cast<uint8_t>((in[c][x] & 0x7FFF) >> 7);
                }
            }
        });
        out = CvUtils::largeMat(height, width, CV_8UC4);
        return convertHostColours(host, out, true, profile, profileLength);
    } catch (const std::exception &e) {
        std::cerr << "Could not do color conversion because of " << e.what() << std::endl;
        return false;
    }
}

bool rgba8ToPlanes(int width, int height, uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int rowBytes,
                   int bytesPerSample, const uint8_t *profile, int profileLength, const cv::Mat &rgba)
{
    if (!planeLayoutValid(width, height, rowBytes, bytesPerSample) || rgba.type() != CV_8UC4 ||
        rgba.cols != width || rgba.rows != height)
        return false;
    try {
        uint8_t *planes[3] = {plane0, plane1, plane2};
        auto rowOf = [&](int c, int y) {
            return reinterpret_cast<uint16_t *>(planes[c] + static_cast<size_t>(y) * rowBytes);
        };
        if (!profile || profileLength <= 0) {
            // Both sides sRGB: v x 257 / 2 for a 16-bit host, v x 128 for an 8-bit one, in one pass.
            const int mul = bytesPerSample == 2 ? 257 : 256;
            forRowBands(height, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    const uint8_t *in = rgba.ptr<uint8_t>(y);
                    uint16_t *r = rowOf(0, y), *g = rowOf(1, y), *b = rowOf(2, y);
                    for (int x = 0; x < width; ++x, in += 4) {
                        r[x] = static_cast<uint16_t>((in[0] * mul) >> 1);
                        g[x] = static_cast<uint16_t>((in[1] * mul) >> 1);
                        b[x] = static_cast<uint16_t>((in[2] * mul) >> 1);
                    }
                }
            });
            return true;
        }
        cv::Mat host(height, width, bytesPerSample == 2 ? CV_16UC3 : CV_8UC3);
        if (!convertHostColours(rgba, host, false, profile, profileLength))
            return false;
        forRowBands(height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uint16_t *o[3] = {rowOf(0, y), rowOf(1, y), rowOf(2, y)};
                if (bytesPerSample == 2) {
                    const uint16_t *in = host.ptr<uint16_t>(y);
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            o[c][x] = static_cast<uint16_t>(in[3 * x + c] >> 1);
                } else {
                    const uint8_t *in = host.ptr<uint8_t>(y);
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            o[c][x] = static_cast<uint16_t>(in[3 * x + c] * 128);
                }
            }
        });
        return true;
    } catch (const std::exception &e) {
        std::cerr << "Could not do color conversion because of " << e.what() << std::endl;
        return false;
    }
}

PSImageData::PSImageData(IpcParamBlock *block, uint8_t *plane0, uint8_t *plane1, uint8_t *plane2,
                         const uint8_t *profile, ParamStrings *strings, QObject *parent)
    : QObject(parent), m_block(block), m_planes{plane0, plane1, plane2}, m_profile(profile), m_strings(strings),
      m_width(block->width), m_height(block->height), m_rowBytes(block->rowBytes),
      m_bytesPerSample(block->bytesPerSample), m_profileLength(block->profileLength)
{
}

PSImageData::~PSImageData() = default;

ESTImage PSImageData::getPSImage()
{
    cv::Mat rgba;
    if (!planesToRgba8(m_width, m_height, m_planes[0], m_planes[1], m_planes[2], m_rowBytes, m_bytesPerSample,
                       m_profile, m_profileLength, rgba))
        return ESTImage();
    m_image = ESTImage(rgba, 1, QPoint(0, 0));
    return m_image;
}

bool PSImageData::savePSImage(ESTImage outIm)
{
    if (outIm.isEmpty()) {
        emit psImageSaved(false);
        return false;
    }
    // The planes hold exactly the host's rectangle: a result of another size is refused.
    if (outIm.size() != QSize(m_width, m_height)) {
        qWarning() << "PSImageData::savePSImage() - result size" << outIm.size() << "differs from"
                   << QSize(m_width, m_height);
        emit psImageSaved(false);
        return false;
    }
    const bool ok = rgba8ToPlanes(m_width, m_height, m_planes[0], m_planes[1], m_planes[2], m_rowBytes,
                                  m_bytesPerSample, m_profile, m_profileLength, outIm.toRGBA());
    emit psImageSaved(ok);
    return ok;
}

QStringList PSImageData::getParamsFromPS()
{
    m_strings->sanitize();
    m_count = m_strings->validCount();
    QStringList list;
    for (int i = 0; i < m_count; ++i)
        list << QString::fromLocal8Bit(QByteArray::fromStdString(m_strings->slot(i)));
    return list;
}

void PSImageData::saveParamsToPS(QStringList paramsList)
{
    if (paramsList.size() > ParamStrings::kSlots)
        qWarning() << "PSImageData::saveParamsToPS() - only the first" << ParamStrings::kSlots << "of"
                   << paramsList.size() << "strings are kept";
    const int n = std::min(static_cast<int>(paramsList.size()), static_cast<int>(ParamStrings::kSlots));
    for (int i = 0; i < n; ++i) {
        const QByteArray bytes = paramsList.at(i).toLocal8Bit();
        if (bytes.size() > ParamStrings::kMaxText)
            qWarning() << "PSImageData::saveParamsToPS() - string" << i << "cut to" << ParamStrings::kMaxText
                       << "bytes";
        m_strings->setSlot(i, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    m_count = n;
    m_strings->count = n;
}
