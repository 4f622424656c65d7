#include "PSImageData.h"
#include "KvLog.h"

#include "ColorManager.h"
#include "CvUtils.h"
#include "IpcParamBlock.h"
#include "ParamStrings.h"
#include "RowBands.h"

#include <QDebug>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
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

namespace {

// Rows of each plane per step of a banded pass: three planes' steps stay in the cache.
int planeStepRows(int rowBytes)
{
    return std::max(1, (128 << 10) / std::max(1, rowBytes));
}

// The calling thread's scratch rows of the three planes, reused from call to call.
std::vector<uint8_t> *planeScratch()
{
    thread_local std::vector<uint8_t> s[3];
    return s;
}

// Runs step(offset, bytes, rows y0..y1, scratch) over [0, height) in parallel bands, a cache-sized
// step of rows at a time; a step that returns false stops the pass. False when one did.
template <typename Step>
bool forPlaneSteps(int height, int rowBytes, Step &&step)
{
    std::atomic<bool> ok{true};
    const int stepRows = planeStepRows(rowBytes);
    forRowBands(height, [&](int y0, int y1) {
        std::vector<uint8_t> *scratch = planeScratch();
        for (int s0 = y0; s0 < y1 && ok.load(std::memory_order_relaxed); s0 += stepRows) {
            const int s1 = std::min(y1, s0 + stepRows);
            const uint64_t offset = uint64_t(s0) * uint32_t(rowBytes);
            const size_t bytes = size_t(s1 - s0) * uint32_t(rowBytes);
            if (!step(offset, bytes, s0, s1, scratch)) {
                ok = false;
                return;
            }
        }
    });
    return ok;
}

// Runs fn(y, rows of the three planes at row y) over [0, height) in parallel bands, the rows
// read a step at a time. False when a plane could not be read.
template <typename Fn>
bool forPlaneRowsIn(const PlaneIo *planes, int height, int rowBytes, Fn &&fn)
{
    return forPlaneSteps(height, rowBytes, [&](uint64_t offset, size_t bytes, int s0, int s1,
                                               std::vector<uint8_t> *scratch) {
        const uint8_t *rows[3];
        for (int c = 0; c < 3; ++c) {
            rows[c] = planes[c].view(offset, bytes, scratch[c]);
            if (!rows[c])
                return false;
        }
        for (int y = s0; y < s1; ++y) {
            const size_t at = size_t(y - s0) * uint32_t(rowBytes);
            fn(y, reinterpret_cast<const uint16_t *>(rows[0] + at), reinterpret_cast<const uint16_t *>(rows[1] + at),
               reinterpret_cast<const uint16_t *>(rows[2] + at));
        }
        return true;
    });
}

// Runs fn(y, rows of the three planes at row y) to fill [0, height) in parallel bands. Rows that
// go through a plane's file are written whole, with zeros after the samples; a mapping keeps
// them. False when a plane could not be written.
template <typename Fn>
bool forPlaneRowsOut(const PlaneIo *planes, int width, int height, int rowBytes, Fn &&fn)
{
    return forPlaneSteps(height, rowBytes, [&](uint64_t offset, size_t bytes, int s0, int s1,
                                               std::vector<uint8_t> *scratch) {
        uint8_t *rows[3];
        for (int c = 0; c < 3; ++c) {
            rows[c] = planes[c].staging(offset, bytes, scratch[c]);
            if (!rows[c])
                return false;
        }
        for (int y = s0; y < s1; ++y) {
            const size_t at = size_t(y - s0) * uint32_t(rowBytes);
            uint16_t *r[3];
            for (int c = 0; c < 3; ++c) {
                r[c] = reinterpret_cast<uint16_t *>(rows[c] + at);
                // staged rows are written whole: their padding as a fresh segment holds it
                if (planes[c].fd() >= 0)
                    std::memset(r[c] + width, 0, size_t(rowBytes) - 2 * size_t(width));
            }
            fn(y, r[0], r[1], r[2]);
        }
        for (int c = 0; c < 3; ++c)
            if (!planes[c].commit(offset, rows[c], bytes))
                return false;
        return true;
    });
}

} // namespace

bool planesToRgba8(int width, int height, const PlaneIo &plane0, const PlaneIo &plane1, const PlaneIo &plane2,
                   int rowBytes, int bytesPerSample, const uint8_t *profile, int profileLength, cv::Mat &out)
{
    if (!planeLayoutValid(width, height, rowBytes, bytesPerSample))
        return false;
    try {
        const PlaneIo planes[3] = {plane0, plane1, plane2};
        if (!profile || profileLength <= 0) {
            // Both sides sRGB: straight from the planes into the working image, one pass.
            const std::vector<uint8_t> &to8 = plane16To8();
            cv::Mat rgba = CvUtils::largeMat(height, width, CV_8UC4);
            const bool read = forPlaneRowsIn(planes, height, rowBytes, [&](int y, const uint16_t *r, const uint16_t *g,
                                                                           const uint16_t *b) {
                uint8_t *o = rgba.ptr<uint8_t>(y);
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
            });
            if (!read)
                return false;
            out = rgba;
            return true;
        }
        cv::Mat host(height, width, bytesPerSample == 2 ? CV_16UC3 : CV_8UC3);
        const bool read = forPlaneRowsIn(planes, height, rowBytes, [&](int y, const uint16_t *r, const uint16_t *g,
                                                                       const uint16_t *b) {
            const uint16_t *in[3] = {r, g, b};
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
        });
        if (!read)
            return false;
        out = CvUtils::largeMat(height, width, CV_8UC4);
        return convertHostColours(host, out, true, profile, profileLength);
    } catch (const std::exception &e) {
        qCWarning(lcApp).nospace() << "Could not do color conversion because of " << e.what();
        return false;
    }
}

bool rgba8ToPlanes(int width, int height, const PlaneIo &plane0, const PlaneIo &plane1, const PlaneIo &plane2,
                   int rowBytes, int bytesPerSample, const uint8_t *profile, int profileLength, const cv::Mat &rgba)
{
    if (!planeLayoutValid(width, height, rowBytes, bytesPerSample) || rgba.type() != CV_8UC4 ||
        rgba.cols != width || rgba.rows != height)
        return false;
    try {
        const PlaneIo planes[3] = {plane0, plane1, plane2};
        if (!profile || profileLength <= 0) {
            // Both sides sRGB: v x 257 / 2 for a 16-bit host, v x 128 for an 8-bit one, in one pass.
            const int mul = bytesPerSample == 2 ? 257 : 256;
            return forPlaneRowsOut(planes, width, height, rowBytes, [&](int y, uint16_t *r, uint16_t *g, uint16_t *b) {
                const uint8_t *in = rgba.ptr<uint8_t>(y);
                for (int x = 0; x < width; ++x, in += 4) {
                    r[x] = static_cast<uint16_t>((in[0] * mul) >> 1);
                    g[x] = static_cast<uint16_t>((in[1] * mul) >> 1);
                    b[x] = static_cast<uint16_t>((in[2] * mul) >> 1);
                }
            });
        }
        cv::Mat host(height, width, bytesPerSample == 2 ? CV_16UC3 : CV_8UC3);
        if (!convertHostColours(rgba, host, false, profile, profileLength))
            return false;
        return forPlaneRowsOut(planes, width, height, rowBytes, [&](int y, uint16_t *r, uint16_t *g, uint16_t *b) {
            uint16_t *o[3] = {r, g, b};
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
        });
    } catch (const std::exception &e) {
        qCWarning(lcApp).nospace() << "Could not do color conversion because of " << e.what();
        return false;
    }
}

PSImageData::PSImageData(IpcParamBlock *block, const PlaneIo &plane0, const PlaneIo &plane1,
                         const PlaneIo &plane2, const uint8_t *profile, ParamStrings *strings, QObject *parent)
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
        qCWarning(lcApp) << "PSImageData::savePSImage() - result size" << outIm.size() << "differs from"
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
        qCWarning(lcApp) << "PSImageData::saveParamsToPS() - only the first" << ParamStrings::kSlots << "of"
                         << paramsList.size() << "strings are kept";
    const int n = std::min(static_cast<int>(paramsList.size()), static_cast<int>(ParamStrings::kSlots));
    for (int i = 0; i < n; ++i) {
        const QByteArray bytes = paramsList.at(i).toLocal8Bit();
        if (bytes.size() > ParamStrings::kMaxText)
            qCWarning(lcApp) << "PSImageData::saveParamsToPS() - string" << i << "cut to" << ParamStrings::kMaxText
                             << "bytes";
        m_strings->setSlot(i, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    m_count = n;
    m_strings->count = n;
}
