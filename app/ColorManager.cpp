/*
 * Converts pixel buffers between ICC profiles: embedded or host profiles to and from one fixed
 * sRGB working profile, and working pixels to the monitor's profile. Profile bytes become
 * reference-counted handles, and each call builds a PixelTransform from two handles and two pixel
 * layouts and runs it over the rows in parallel. The image conversions go through convertRows,
 * which throws when no transform could be made, while the display path then leaves the pixels as
 * they are. The display profile changes after construction, so a mutex guards it; a conversion
 * copies the handle and works without the lock.
 */
#include "ColorManager.h"
#include "KvLog.h"
#include "MatrixShaperTransform.h"
#include "X11MonitorProfile.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <OpenImageIO/strutil.h>
#include <opencv2/core/utility.hpp>
#include <stdexcept>

// Q_INIT_RESOURCE cannot be expanded inside a namespace, hence this plain static function ahead of
// the anonymous one.
static void initIccResources()
{
    Q_INIT_RESOURCE(iccprofiles);
}

namespace {

// Created with the program's other static data, before main runs.
ColorManager &g_colorManager = ColorManager::instance();

// Takes ownership of a raw Little CMS handle. Null gives an empty pointer without a deleter,
// because a shared_ptr built from null and a deleter would still call cmsCloseProfile on null.
ProfileHandle adopt(cmsHPROFILE h)
{
    if (!h)
        return ProfileHandle();
    return ProfileHandle(h, [](void *p) { cmsCloseProfile(p); });
}

// One conversion: exact matrix/TRC arithmetic where both profiles allow it, Little CMS otherwise
// (perceptual intent, made anew for each call).
class PixelTransform
{
public:
    PixelTransform(const ProfileHandle &from, cmsUInt32Number fromLayout, const ProfileHandle &to,
                   cmsUInt32Number toLayout)
    {
        // With a profile missing, the members keep their defaults and operator bool gives false,
        // which is how callers learn of the failure.
        if (!from || !to)
            return;
        // Compares the handles, not the profile contents: two separately opened sRGB profiles are
        // not an identity.
        m_identity = from == to && fromLayout == toLayout;
        m_matrixShaper = MatrixShaperTransform::create(from.get(), fromLayout, to.get(), toLayout);
        if (!m_matrixShaper)
            m_lcms = cmsCreateTransform(from.get(), fromLayout, to.get(), toLayout, INTENT_PERCEPTUAL, 0);
    }
    ~PixelTransform()
    {
        if (m_lcms)
            cmsDeleteTransform(m_lcms);
    }
    // The destructor frees m_lcms, so a copy would free the same transform twice.
    PixelTransform(const PixelTransform &) = delete;
    PixelTransform &operator=(const PixelTransform &) = delete;

    explicit operator bool() const { return m_identity || m_matrixShaper || m_lcms; }

    // Row by row, rows spread over threads (both kinds may be shared between threads).
    void rows(const uchar *src, size_t srcStep, uchar *dst, size_t dstStep, int rows, int cols) const
    {
        // Even an identity may be skipped only when both sides are the same memory with the same
        // stride; otherwise dst still has to be written.
        if (m_identity && src == dst && srcStep == dstStep)
            return;
        // The last argument suggests the number of stripes, one for about 64 rows: 640 rows give
        // 10, and anything under 64 rows gives 1.
        cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &r) {
            for (int y = r.start; y < r.end; ++y) {
                if (m_matrixShaper)
                    m_matrixShaper->run(src + y * srcStep, dst + y * dstStep, cols);
                else
                    cmsDoTransform(m_lcms, src + y * srcStep, dst + y * dstStep, cmsUInt32Number(cols));
            }
        }, std::max(1.0, rows / 64.0));
    }

private:
    bool m_identity = false;
    std::unique_ptr<MatrixShaperTransform> m_matrixShaper;
    cmsHTRANSFORM m_lcms = nullptr;
};

// TYPE_BGRA_8, the layout of the QImage path, is not counted here.
bool hasAlpha(cmsUInt32Number layout)
{
    return layout == TYPE_RGBA_8 || layout == TYPE_RGBA_16;
}

// The caller allocates dst at the size of src; a difference throws before a pixel is written. The
// layouts, not the Mat types, tell the transform how to read the bytes, so each has to match its
// Mat.
bool convertRows(const PixelTransform &t, const cv::Mat &src, cv::Mat &dst, cmsUInt32Number srcLayout,
                 cmsUInt32Number dstLayout, bool copyAlpha)
{
    if (!t)
        throw std::runtime_error("empty transform");
    if (src.size() != dst.size())
        throw std::runtime_error("size mismatch");
    t.rows(src.data, src.step, dst.data, dst.step, src.rows, src.cols);
    if (copyAlpha)
        ColorManager::fillAlpha(src, dst, srcLayout, dstLayout);
    return true;
}

} // namespace

ColorManager &ColorManager::instance()
{
    static ColorManager manager;
    return manager;
}

// The display list starts with one null handle, since the accessors index entry 0 without a size
// check. The working profile is const from here on and is therefore read without the lock.
ColorManager::ColorManager() : m_displayProfiles(1), m_workingProfile(adopt(cmsCreate_sRGBProfile()))
{
    initIccResources();
}

// The result is true even when Little CMS rejects the bytes; that case shows only as a null handle
// in out.
bool ColorManager::openProfileOrSRGB(ProfileHandle &out, const void *bytes, qint64 length)
{
    if (bytes && length > 0)
        out = adopt(cmsOpenProfileFromMem(bytes, cmsUInt32Number(length)));
    else
        out = adopt(cmsCreate_sRGBProfile());
    return true;
}

ProfileHandle ColorManager::openProfileOrSRGB(const void *bytes, qint64 length, bool *ok)
{
    ProfileHandle h;
    const bool r = openProfileOrSRGB(h, bytes, length);
    if (ok)
        *ok = r;
    return h;
}

QByteArray ColorManager::readMonitorProfile(QWindow *window)
{
    if (!window)
        return QByteArray();
    // indexOf gives -1 for a screen that is not in the list; qMax below turns that into monitor 0,
    // the same choice as for a window without a screen.
    const int monitor = window->screen() ? QGuiApplication::screens().indexOf(window->screen()) : 0;
    const QByteArray bytes = X11MonitorProfile::read(qMax(0, monitor));
    if (bytes.isEmpty())
        return bytes;
    // An ICC header takes 128 bytes. Shorter data throws, whereas a full-length header without the
    // signature counts as no profile.
    if (bytes.size() < 128)
        throw std::runtime_error("ph error");
    // Header signature 'acsp' marks an ICC profile.
    if (bytes.mid(36, 4) != "acsp")
        return QByteArray();
    return bytes;
}

bool ColorManager::setDisplayProfileForWindow(QWindow *window)
{
    try {
        // When this throws, setDisplayProfile is not reached and the previous display profile
        // stays in use.
        const QByteArray icc = readMonitorProfile(window);
        // Empty bytes select sRGB. Bytes that cannot be opened store a null handle, which switches
        // the display conversion off.
        setDisplayProfile(openProfileOrSRGB(icc.constData(), icc.size(), nullptr));
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << "ColorManager::setDisplayProfileForWindow() -" << e.what();
    }
    return true;
}

void ColorManager::setDisplayProfile(const ProfileHandle &profile)
{
    // Declared outside the locked block so that, if this is the last reference, the profile is
    // closed after the mutex is released.
    ProfileHandle old;
    {
        std::lock_guard<std::mutex> lock(m_displayMutex);
        old = m_displayProfiles[0];
        m_displayProfiles[0] = profile;
    }
    // A view still transforming keeps its own handle; the old profile closes with the last one.
}

ProfileHandle ColorManager::displayProfile() const
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    return m_displayProfiles[0];
}

void ColorManager::displayTransform(uchar *data, int rows, int cols, size_t step, cmsUInt32Number layout) const
{
    // The copied handle keeps the profile open for the whole run, even if another thread sets a
    // new one meanwhile.
    const ProfileHandle display = displayProfile();
    if (!display || !data)
        return;
    const PixelTransform t(m_workingProfile, layout, display, layout);
    if (t)
        t.rows(data, step, data, step, rows, cols);
}

void ColorManager::displayTransformMat(cv::Mat &rgba) const
{
    if (rgba.type() != CV_8UC4)
        return;
    displayTransform(rgba.data, rgba.rows, rgba.cols, rgba.step, TYPE_RGBA_8);
}

void ColorManager::displayTransformImage(QImage &image) const
{
    const QImage::Format f = image.format();
    // These formats hold a pixel as a 32-bit 0xAARRGGBB value, which lies in memory as B, G, R, A
    // on a little-endian machine and so matches TYPE_BGRA_8.
    if (f != QImage::Format_ARGB32 && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return;
    if (image.isNull())
        return;
    // bits() detaches a shared QImage, so other copies of the image keep their pixels.
    displayTransform(image.bits(), image.height(), image.width(), size_t(image.bytesPerLine()), TYPE_BGRA_8);
}

bool ColorManager::convertImageProfile(const cv::Mat &src, cv::Mat &dst, const OIIO::ImageSpec &spec,
                                       cmsUInt32Number srcLayout, cmsUInt32Number dstLayout, int direction,
                                       bool copyAlpha) const
{
    const OIIO::ParamValue *icc = spec.find_attribute("ICCProfile", OIIO::TypeUnknown, false);
    // Without a profile the image is sRGB, the working space itself.
    const ProfileHandle embedded =
        icc ? openProfileOrSRGB(icc->data(), qint64(icc->datasize()), nullptr) : m_workingProfile;

    // The two host directions belong to convertWithProfileData and are refused here.
    if (direction != EmbeddedToWorking && direction != WorkingToEmbedded)
        throw std::runtime_error("wrong direction");
    const bool in = direction == EmbeddedToWorking;
    // Only the profiles swap with the direction; the layouts describe the src and dst buffers and
    // stay in place.
    const PixelTransform t(in ? embedded : m_workingProfile, srcLayout, in ? m_workingProfile : embedded, dstLayout);
    return convertRows(t, src, dst, srcLayout, dstLayout, copyAlpha);
}

void ColorManager::eraseProfile(OIIO::ImageSpec &spec)
{
    spec.erase_attribute("ICCProfile", OIIO::TypeUnknown, false);
    // Runs from the end because erasing shifts the later entries down. The test decrements the
    // index after comparing it, so three entries are visited as 2, 1, 0 without the unsigned index
    // wrapping into the loop body.
    for (size_t i = spec.extra_attribs.size(); i-- > 0;) {
        if (OIIO::Strutil::istarts_with(spec.extra_attribs[i].name().string(), "ICCProfile:"))
            spec.extra_attribs.erase(spec.extra_attribs.begin() + std::ptrdiff_t(i));
    }
}

bool ColorManager::canConvertToWorking(const void *bytes, qint64 length, cmsUInt32Number layout) const
{
    // Bytes shorter than the size the header declares are a cut-off profile.
    const auto *b = static_cast<const uchar *>(bytes);
    // The size is big-endian in the first four bytes: 00 00 0C 48 is 3144, so a length of 3000 is
    // refused while extra bytes after the profile are accepted. The length test comes first and
    // keeps these reads in bounds.
    if (!b || length < 128 || ((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]) > length)
        return false;
    const ProfileHandle profile = openProfileOrSRGB(bytes, length, nullptr);
    // Builds the transform only to see whether it can be made; no pixels are converted.
    return bool(PixelTransform(profile, layout, m_workingProfile, TYPE_RGBA_8));
}

bool ColorManager::convertWithProfileData(const cv::Mat &src, cv::Mat &dst, cmsUInt32Number srcLayout,
                                          cmsUInt32Number dstLayout, const void *profile, qint64 length,
                                          int direction, bool copyAlpha) const
{
    if (srcLayout != TYPE_RGB_8 && srcLayout != TYPE_RGBA_8 && srcLayout != TYPE_RGB_16 && srcLayout != TYPE_RGBA_16)
        return true;
    const ProfileHandle other = openProfileOrSRGB(profile, length, nullptr);
    const bool in = direction == HostToWorking;
    const PixelTransform t(in ? other : m_workingProfile, srcLayout, in ? m_workingProfile : other, dstLayout);
    // Unreadable host bytes: a failure the caller can report rather than an unfilled destination.
    return convertRows(t, src, dst, srcLayout, dstLayout, copyAlpha);
}

// Writes only the fourth channel of dst, so it can follow the colour conversion without disturbing
// its result.
void ColorManager::fillAlpha(const cv::Mat &src, cv::Mat &dst, cmsUInt32Number srcLayout, cmsUInt32Number dstLayout)
{
    if (!hasAlpha(dstLayout) || dst.channels() != 4)
        return;
    const bool dst16 = dstLayout == TYPE_RGBA_16;
    if (!hasAlpha(srcLayout)) {
        if (srcLayout != TYPE_RGB_8 && srcLayout != TYPE_RGB_16 && srcLayout != TYPE_GRAY_8 &&
            srcLayout != TYPE_GRAY_16)
            return;
        cv::parallel_for_(cv::Range(0, dst.rows), [&](const cv::Range &r) {
            for (int y = r.start; y < r.end; ++y) {
                if (dst16) {
                    // Starts at the alpha of the row's first pixel and steps over four samples to
                    // the next.
                    ushort *p = dst.ptr<ushort>(y) + 3;
                    for (int x = 0; x < dst.cols; ++x, p += 4)
                        *p = 65535;
                } else {
                    uchar *p = dst.ptr<uchar>(y) + 3;
                    for (int x = 0; x < dst.cols; ++x, p += 4)
                        *p = 255;
                }
            }
        }, std::max(1.0, dst.rows / 64.0));
        return;
    }
    const bool src16 = srcLayout == TYPE_RGBA_16;
    cv::Mat a(src.size(), src16 ? CV_16UC1 : CV_8UC1);
    // mixChannels takes pairs of source and destination channel: 3 to 0 lifts the alpha out, and 0
    // to 3 below puts it back.
    const int take[] = {3, 0};
    cv::mixChannels(&src, 1, &a, 1, take, 1);
    if (src16 && !dst16) {
        cv::Mat a8(a.size(), CV_8UC1);
        for (int y = 0; y < a.rows; ++y) {
            const ushort *in = a.ptr<ushort>(y);
            uchar *out = a8.ptr<uchar>(y);
            // 257 is 65535 / 255, so full opacity stays full: 65535 gives 255. The division
            // truncates, and 32768 gives 127.
            for (int x = 0; x < a.cols; ++x)
                out[x] = uchar(in[x] / 257);
        }
        a = a8;
    } else if (!src16 && dst16) {
        // The exact inverse of the division above: 128 becomes 32896, which divides back to 128,
        // and 255 becomes 65535.
        a.convertTo(a, CV_16U, 257.0);
    }
    const int put[] = {0, 3};
    cv::mixChannels(&a, 1, &dst, 1, put, 1);
}
