// The display profile read from the X root window's _ICC_PROFILE property (real X server).
#include "ColorManager.h"
#include "ImageFixtures.h"

#include <QImage>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <lcms2.h>
#include <opencv2/core.hpp>
#include <gtest/gtest.h>
#include <thread>
// Last: Xlib's macros clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class DisplayProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dpy = XOpenDisplay(nullptr);
        ASSERT_TRUE(dpy) << "needs an X display";
        atom = XInternAtom(dpy, "_ICC_PROFILE", False);
        window.create();
    }
    void TearDown() override
    {
        if (dpy) {
            clear();
            XCloseDisplay(dpy);
        }
    }
    void put(const QByteArray &bytes)
    {
        XChangeProperty(dpy, DefaultRootWindow(dpy), atom, XA_CARDINAL, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
        XSync(dpy, False);
    }
    void clear()
    {
        XDeleteProperty(dpy, DefaultRootWindow(dpy), atom);
        XSync(dpy, False);
    }
    // Saturated sRGB green as the display shows it.
    cv::Vec4b shownGreen()
    {
        EXPECT_TRUE(ColorManager::instance().setDisplayProfileForWindow(&window));
        cv::Mat m(1, 1, CV_8UC4, cv::Scalar(0, 255, 0, 77));
        ColorManager::instance().displayTransformMat(m);
        return m.at<cv::Vec4b>(0, 0);
    }

    Display *dpy = nullptr;
    Atom atom = 0;
    QWindow window;
};

bool isSrgbGreen(const cv::Vec4b &v)
{
    return v[0] <= 1 && v[1] >= 254 && v[2] <= 1 && v[3] == 77;
}

} // namespace

TEST_F(DisplayProfileTest, RootWindowProfileDrivesTheDisplayTransform)
{
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    ASSERT_FALSE(adobe.isEmpty());

    clear();
    EXPECT_TRUE(isSrgbGreen(shownGreen()));

    put(adobe);
    const cv::Vec4b wide = shownGreen();
    EXPECT_GT(wide[0], 100); // sRGB green lies inside Adobe RGB: red and blue rise
    EXPECT_GT(wide[2], 30);
    EXPECT_EQ(wide[3], 77);

    // The 32-bit image form (B, G, R, A in memory) gives the same colour and keeps alpha.
    QImage img(2, 1, QImage::Format_ARGB32);
    img.fill(qRgba(0, 255, 0, 77));
    ColorManager::instance().displayTransformImage(img);
    const QRgb px = img.pixel(1, 0);
    EXPECT_EQ(qRed(px), wide[0]);
    EXPECT_EQ(qGreen(px), wide[1]);
    EXPECT_EQ(qBlue(px), wide[2]);
    EXPECT_EQ(qAlpha(px), 77);

    // A property too short for a profile header leaves the profile as it was.
    put(QByteArray(60, '\x01'));
    EXPECT_EQ(shownGreen(), wide);

    clear();
    EXPECT_TRUE(isSrgbGreen(shownGreen()));

    // Bytes that are no ICC profile give sRGB.
    put(adobe);
    shownGreen();
    QByteArray notIcc(400, '\x07');
    put(notIcc);
    EXPECT_TRUE(isSrgbGreen(shownGreen()));
}

// The largest channel difference between two RGBA images (colour channels and alpha).
int maxDifference(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double d = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &d);
    return static_cast<int>(d);
}

TEST_F(DisplayProfileTest, ProfileSwapsWhileAViewPaints)
{
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    // source pixels: a spread of colours with partial alpha
    cv::Mat source(64, 64, CV_8UC4);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x)
            source.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x * 4), uchar(y * 4), uchar((x + y) * 2), uchar(100 + x));
    // each painted image must be the source shown through one of the two displays: sRGB (as it
    // is) or Adobe RGB, the latter from Little CMS in floating point
    cv::Mat shownAdobe = source.clone();
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE display = cmsOpenProfileFromMem(adobe.constData(), cmsUInt32Number(adobe.size()));
        cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_FLT, display, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
        ASSERT_TRUE(t);
        for (int y = 0; y < source.rows; ++y)
            for (int x = 0; x < source.cols; ++x) {
                cv::Vec4b &px = shownAdobe.at<cv::Vec4b>(y, x);
                const float in[3] = {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f};
                float out[3];
                cmsDoTransform(t, in, out, 1);
                for (int c = 0; c < 3; ++c)
                    px[c] = cv::saturate_cast<uchar>(out[c] * 255.f);
            }
        cmsDeleteTransform(t);
        cmsCloseProfile(display);
        cmsCloseProfile(srgb);
    }
    ASSERT_GT(maxDifference(source, shownAdobe), 20);

    std::atomic<bool> stop{false};
    std::atomic<int> painted{0}, wrong{0}, worst{0};
    std::thread painter([&] {
        cv::Mat m;
        while (!stop) {
            source.copyTo(m);
            ColorManager::instance().displayTransformMat(m);
            const int d = std::min(maxDifference(m, source), maxDifference(m, shownAdobe));
            if (d > 1)
                ++wrong;
            worst = std::max(worst.load(), d);
            ++painted;
        }
    });
    for (int i = 0; i < 60; ++i) {
        if (i % 2)
            put(adobe);
        else
            clear();
        ColorManager::instance().setDisplayProfileForWindow(&window);
    }
    stop = true;
    painter.join();
    EXPECT_GT(painted.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "worst difference " << worst.load();

    // and once more without a race: the Adobe RGB display is applied
    put(adobe);
    ColorManager::instance().setDisplayProfileForWindow(&window);
    cv::Mat m = source.clone();
    ColorManager::instance().displayTransformMat(m);
    EXPECT_LE(maxDifference(m, shownAdobe), 1);
}
