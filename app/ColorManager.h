#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>
#include <lcms2.h>
#include <memory>
#include <mutex>
#include <vector>
#include <OpenImageIO/imageio.h>
#include <opencv2/core.hpp>

class QWindow;

// Direction of a conversion relative to the working profile.
enum ColorDirection {
    EmbeddedToWorking = 0,
    WorkingToEmbedded = 1,
    HostToWorking = 2,
    WorkingToHost = 3,
};

// Little CMS profile; closed when the last handle goes.
using ProfileHandle = std::shared_ptr<void>;

// Process-wide working (sRGB) and display profiles and the conversions between them.
// Failures are thrown as std::runtime_error with the error text.
class ColorManager
{
public:
    static ColorManager &instance();

    ColorManager(const ColorManager &) = delete;
    ColorManager &operator=(const ColorManager &) = delete;

    // Profile opened from ICC bytes, or the built-in sRGB profile when there are none.
    // A handle is null when the bytes cannot be opened.
    static bool openProfileOrSRGB(ProfileHandle &out, const void *bytes, qint64 length);
    static ProfileHandle openProfileOrSRGB(const void *bytes, qint64 length, bool *ok);

    // ICC bytes of the monitor showing the window; empty when it has none.
    // Throws "ph error" when the profile header cannot be read.
    static QByteArray readMonitorProfile(QWindow *window);

    // Re-reads the display profile from the window's monitor (sRGB when it has none).
    bool setDisplayProfileForWindow(QWindow *window);

    ProfileHandle workingProfile() const { return m_workingProfile; }
    // Entry 0 of the display list; null until a view has read its monitor's profile.
    ProfileHandle displayProfile() const;

    // In place, working to display; unchanged while there is no display transform.
    void displayTransformMat(cv::Mat &rgba) const;
    void displayTransformImage(QImage &image) const;

    // Between the profile embedded in spec ("ICCProfile", sRGB when absent) and the working profile.
    bool convertImageProfile(const cv::Mat &src, cv::Mat &dst, const OIIO::ImageSpec &spec,
                             cmsUInt32Number srcLayout, cmsUInt32Number dstLayout, int direction,
                             bool copyAlpha) const;
    // Removes the embedded profile of spec with the texts the reader decoded from it ("ICCProfile:...").
    static void eraseProfile(OIIO::ImageSpec &spec);
    // Whether pixels of the layout in the profile of the ICC bytes can be converted to the working profile.
    bool canConvertToWorking(const void *bytes, qint64 length, cmsUInt32Number layout) const;
    // Between the given profile bytes (sRGB when empty) and the working profile.
    bool convertWithProfileData(const cv::Mat &src, cv::Mat &dst, cmsUInt32Number srcLayout,
                                cmsUInt32Number dstLayout, const void *profile, qint64 length, int direction,
                                bool copyAlpha) const;

    // Destination alpha from the layouts (RGB sources give opaque, 8/16-bit rescaled).
    static void fillAlpha(const cv::Mat &src, cv::Mat &dst, cmsUInt32Number srcLayout, cmsUInt32Number dstLayout);

private:
    ColorManager();

    void setDisplayProfile(const ProfileHandle &profile);
    void displayTransform(uchar *data, int rows, int cols, size_t step, cmsUInt32Number layout) const;

    mutable std::mutex m_displayMutex;
    std::vector<ProfileHandle> m_displayProfiles;
    const ProfileHandle m_workingProfile;
};
