// The image items in a real window on the X server: sizes, display profile, screen changes,
// repeated draws on the render thread, and the OpenGL item against the painted one.
#include "ColorManager.h"
#include "ImageFixtures.h"
#include "TGLImageView.h"
#include "TGLImageViewRenderer.h"
#include "TImageView.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <memory>
// Last: Xlib's macros clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const QColor kBackground(255, 0, 255);

cv::Mat solid(int w, int h, const cv::Scalar &rgba)
{
    return cv::Mat(h, w, CV_8UC4, rgba);
}

// Rows from dark at the top to light at the bottom, with a colour ramp across.
cv::Mat verticalGradient(int w, int h)
{
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(20 + 200 * y / (h - 1)), uchar(40 + 150 * y / (h - 1)),
                                              uchar(60 + 100 * x / (w - 1)), 255);
    return m;
}

ESTImage image(const cv::Mat &rgba)
{
    return ESTImage(rgba, 1, QPoint());
}

// The image's own full-resolution colour at a pixel (luma detail on the half-size colour plane).
QRgb own(const ESTImage &im, int x, int y)
{
    return im.toQImage().pixel(x, y) | 0xff000000u;
}

class RootProfile
{
public:
    RootProfile()
    {
        dpy = XOpenDisplay(nullptr);
        if (dpy)
            atom = XInternAtom(dpy, "_ICC_PROFILE", False);
    }
    ~RootProfile()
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
    Display *dpy = nullptr;
    Atom atom = 0;
};

// sRGB to the given profile through Little CMS directly, perceptual as a display transform.
QRgb lcmsTransform(const QByteArray &icc, QRgb in)
{
    cmsHPROFILE src = cmsCreate_sRGBProfile();
    cmsHPROFILE dst = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM t = cmsCreateTransform(src, TYPE_RGB_8, dst, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    unsigned char a[3] = {uchar(qRed(in)), uchar(qGreen(in)), uchar(qBlue(in))}, b[3] = {};
    cmsDoTransform(t, a, b, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(dst);
    cmsCloseProfile(src);
    return qRgb(b[0], b[1], b[2]);
}

int channelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class ViewItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QQuickWindow>();
        window->setColor(kBackground);
        window->resize(640, 480);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    template <typename T> T *add(qreal x = 0, qreal y = 0)
    {
        auto *item = new T(window->contentItem());
        item->setPosition(QPointF(x, y));
        return item;
    }
    QImage grab()
    {
        QImage g = window->grabWindow();
        return g.convertToFormat(QImage::Format_RGB32);
    }
    // Waits past the items' 100 ms initialisation: a later timer fires after theirs.
    void settle()
    {
        bool fired = false;
        QTimer::singleShot(150, [&] { fired = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 60000));
    }

    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(ViewItemsTest, PaintedItemTakesTheImageSizeAndKeepsItForEmptyImages)
{
    auto *v = add<TImageView>(10, 10);
    const ESTImage one = image(solid(1, 1, cv::Scalar(10, 200, 30, 255)));
    v->draw(one);
    EXPECT_EQ(v->width(), 1);
    EXPECT_EQ(v->height(), 1);
    EXPECT_EQ(v->contentsSize(), QSize(1, 1));
    EXPECT_EQ(grab().pixel(10, 10), own(one, 0, 0));

    v->draw(image(solid(40, 30, cv::Scalar(10, 200, 30, 255))));
    const ESTImage second = image(solid(20, 25, cv::Scalar(200, 20, 30, 255)));
    v->draw(second);
    EXPECT_EQ(v->size(), QSizeF(20, 25)); // the second size wins
    EXPECT_EQ(grab().pixel(20, 20), own(second, 10, 10));

    // 0 x N and N x 0: stored, the size stays, nothing is drawn any more, even on a repaint.
    for (const QSize &empty : {QSize(0, 7), QSize(7, 0)}) {
        v->draw(ESTImage(cv::Mat(empty.height(), empty.width(), CV_8UC4), 1, QPoint()));
        EXPECT_EQ(v->size(), QSizeF(20, 25));
        v->update();
        EXPECT_EQ(grab().pixel(20, 20), kBackground.rgb());
    }
}

TEST_F(ViewItemsTest, PaintedItemShowsTheRootWindowProfile)
{
    RootProfile root;
    ASSERT_TRUE(root.dpy) << "needs an X display";
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    ASSERT_FALSE(adobe.isEmpty());
    const ESTImage im = image(solid(32, 32, cv::Scalar(40, 180, 90, 255)));
    const QRgb colour = own(im, 16, 16);

    // Without the property the pixels are shown unchanged.
    root.clear();
    auto *plain = add<TImageView>(0, 0);
    settle();
    plain->draw(im);
    EXPECT_EQ(grab().pixel(16, 16), colour);

    // A new item reads the profile when it initialises.
    root.put(adobe);
    auto *managed = add<TImageView>(100, 0);
    settle();
    managed->draw(im);
    const QRgb expected = lcmsTransform(adobe, colour);
    ASSERT_NE(expected, colour);
    const QImage g = grab();
    EXPECT_LE(channelDiff(g.pixel(116, 16), expected), 1) << std::hex << g.pixel(116, 16) << " " << expected;
}

TEST_F(ViewItemsTest, ScreenChangeReReadsTheProfileOnlyWithAnImage)
{
    RootProfile root;
    ASSERT_TRUE(root.dpy) << "needs an X display";
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    const ESTImage im = image(solid(32, 32, cv::Scalar(40, 180, 90, 255)));
    const QRgb colour = own(im, 16, 16);
    root.clear();
    auto *v = add<TImageView>(0, 0);
    auto *idle = add<TImageView>(100, 0);
    settle();
    v->draw(im);
    EXPECT_EQ(grab().pixel(16, 16), colour);

    // An item without an image does not read the profile on a screen change.
    root.put(adobe);
    idle->screenChange(window->screen());
    cv::Mat probe = solid(1, 1, cv::Scalar(40, 180, 90, 255));
    ColorManager::instance().displayTransformMat(probe);
    EXPECT_EQ(probe.at<cv::Vec4b>(0, 0), cv::Vec4b(40, 180, 90, 255));

    // The window's screenChanged signal reaches the item, which re-reads and repaints.
    emit window->screenChanged(window->screen());
    EXPECT_LE(channelDiff(grab().pixel(16, 16), lcmsTransform(adobe, colour)), 1);

    root.clear();
    emit window->screenChanged(window->screen());
    EXPECT_EQ(grab().pixel(16, 16), colour);
}

TEST_F(ViewItemsTest, InvisibleOrWindowlessItemPaintsNothing)
{
    TImageView loose; // outside any window: never initialises, still paints
    const ESTImage im = image(solid(8, 8, cv::Scalar(1, 2, 250, 255)));
    loose.draw(im);
    QImage target(8, 8, QImage::Format_ARGB32);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        loose.paint(&p);
    }
    EXPECT_EQ(target.pixel(4, 4), own(im, 4, 4));

    target.fill(Qt::black);
    loose.setVisible(false);
    {
        QPainter p(&target);
        loose.paint(&p);
    }
    EXPECT_EQ(target.pixel(4, 4), qRgb(0, 0, 0));
    QTest::qWait(150);
    EXPECT_EQ(loose.window(), nullptr);
}

TEST_F(ViewItemsTest, ManyDrawsOfChangingSizes)
{
    auto *v = add<TImageView>(0, 0);
    auto *gl = add<TGLImageView>(0, 240);
    for (int i = 0; i < 200; ++i) {
        const int w = 1 + (i * 37) % 300, h = 1 + (i * 53) % 200;
        const ESTImage im = image(solid(w, h, cv::Scalar(i, 255 - i, 100, 255)));
        v->draw(im);
        gl->draw(im);
        if (i % 4 == 0)
            QTest::qWait(1); // let the render thread pick frames up between draws
        ASSERT_EQ(v->size(), QSizeF(w, h));
    }
    const QImage g = grab();
    const int last = 199;
    const ESTImage lastImage = image(solid(1, 1, cv::Scalar(last, 255 - last, 100, 255)));
    EXPECT_EQ(g.pixel(0, 0), own(lastImage, 0, 0));
}

TEST_F(ViewItemsTest, GLItemMatchesThePaintedItem)
{
    const int w = 160, h = 120;
    auto *painted = add<TImageView>(0, 0);
    auto *gl = add<TGLImageView>(200, 0);
    settle();
    const ESTImage im = image(verticalGradient(w, h));
    painted->draw(im);
    gl->draw(im);
    EXPECT_EQ(gl->size(), QSizeF(w, h));
    const QImage g = grab();
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            worst = std::max(worst, channelDiff(g.pixel(x, y), g.pixel(200 + x, y)));
    EXPECT_LE(worst, 2);
    // Orientation: the dark rows are at the top in both.
    EXPECT_LT(qRed(g.pixel(200 + 5, 2)), qRed(g.pixel(200 + 5, h - 3)));
}

TEST_F(ViewItemsTest, GLItemDrawsEachImageOnceAndSkipsSmallOnes)
{
    auto *gl = add<TGLImageView>(0, 0);
    settle();
    const int draws0 = TGLImageViewRenderer::drawCount();
    const ESTImage a = image(solid(64, 64, cv::Scalar(250, 10, 10, 255)));
    gl->draw(a);
    QImage g = grab();
    EXPECT_LE(channelDiff(g.pixel(32, 32), own(a, 32, 32)), 2);
    const int fbos = TGLImageViewRenderer::framebufferCount();
    EXPECT_EQ(TGLImageViewRenderer::drawCount(), draws0 + 1);

    // The same image again: no draw. An empty image: ignored.
    gl->draw(a);
    gl->draw(ESTImage());
    g = grab();
    EXPECT_EQ(TGLImageViewRenderer::drawCount(), draws0 + 1);
    EXPECT_EQ(gl->size(), QSizeF(64, 64));

    // A new image of the same size reuses the framebuffer.
    const ESTImage b = image(solid(64, 64, cv::Scalar(10, 250, 10, 255)));
    gl->draw(b);
    g = grab();
    EXPECT_LE(channelDiff(g.pixel(32, 32), own(b, 32, 32)), 2);
    EXPECT_EQ(TGLImageViewRenderer::framebufferCount(), fbos);

    // Another size: a new framebuffer of that size, drawn once.
    const ESTImage c = image(solid(100, 80, cv::Scalar(10, 10, 250, 255)));
    gl->draw(c);
    g = grab();
    EXPECT_EQ(TGLImageViewRenderer::framebufferCount(), fbos + 1);
    EXPECT_EQ(TGLImageViewRenderer::drawCount(), draws0 + 3);
    EXPECT_LE(channelDiff(g.pixel(95, 75), own(c, 95, 75)), 2);

    // 63 x 200 and 200 x 63 are not drawn.
    for (const QSize &s : {QSize(63, 200), QSize(200, 63)}) {
        gl->draw(image(solid(s.width(), s.height(), cv::Scalar(250, 250, 0, 255))));
        g = grab();
        EXPECT_EQ(gl->size(), QSizeF(s));
        EXPECT_NE(g.pixel(s.width() / 2, s.height() / 2), qRgb(250, 250, 0));
    }
    EXPECT_EQ(TGLImageViewRenderer::drawCount(), draws0 + 3);
}
