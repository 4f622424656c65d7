// The image area of the real window as a user meets it: a 24 MP photo dropped on it, the wheel,
// drags, the navigator, the Space key and the five layouts, all with real key, mouse and wheel
// events. What shows is grabbed from the window and compared with the photo as OpenImageIO reads
// it (the unedited image) and with the preview the pipeline handed to the views (the result).
#include "ESTImage.h"
#include "ImageFixtures.h"
#include "KvAppDelegate.h"
#include "QmlTypes.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {


QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *c : item->childItems())
        if (QQuickItem *found = findNamed(c, name))
            return found;
    return nullptr;
}

int channelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class ViewWindow : public ::testing::Test
{
protected:
    QTemporaryDir settingsDir;
    QTemporaryDir files;
    KvAppDelegate delegate;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *host = nullptr;
    QString photo;
    int photoW = 6000, photoH = 4000;
    cv::Mat photoPixels; // the file as OpenImageIO reads it, RGB
    QString shots;

    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings().setValue("showWelcome", false);
        QSettings().setValue("kvMainWindow_1stOpen", false);
        shots = QString(KV_SHOT_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(shots);
    }
    void load()
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        kvSetupRootContext(*engine, &delegate, nullptr);
        engine->load(QUrl("qrc:/main.qml"));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects()[0]);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        host = qobject_cast<QQuickItem *>(harness::object("tImageMainView"));
        ASSERT_TRUE(host);
    }
    QVariant eval(const QString &e) { return harness::eval(e); }
    QQuickItem *layout()
    {
        QQuickItem *loader = findNamed(host, "viewLoader");
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *part(const QString &name) { return findNamed(layout(), name); }
    QQuickItem *procView() { return part("_procView"); }
    QQuickItem *origView() { return part("_origView"); }
    double zoom() { return layout()->property("zoom").toDouble(); }
    QSize preview()
    {
        const QSizeF s = procView()->property("_imSize").toSizeF();
        return QSize(int(s.width()), int(s.height()));
    }

    // The photo, written as a baseline JPEG and read back as the unedited reference.
    void writePhoto(int w = 6000, int h = 4000)
    {
        photoW = w;
        photoH = h;
        photo = files.filePath(QString("photo %1x%2.jpg").arg(w).arg(h));
        ASSERT_TRUE(fixtures::write(photo.toStdString(), fixtures::colourChart(photoW, photoH)));
        photoPixels = fixtures::read(photo.toStdString());
        ASSERT_EQ(photoPixels.cols, photoW);
        ASSERT_EQ(photoPixels.channels(), 3);
    }
    void dropPhoto()
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(photo)});
        const QPoint at = host->mapToScene(QPointF(host->width() / 2, host->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropEvent);
        ASSERT_TRUE(dropEvent.isAccepted());
        // The module's first result has been drawn: the view shows the blend's output.
        ASSERT_TRUE(harness::waitFor(
            [&] {
                if (!eval("tImageProc._bLoaded && !isBusy").toBool() || !layout() || preview().width() <= 0)
                    return false;
                const ESTImage out = eval("tImageProc.loadedModule.item.blend.output").value<ESTImage>();
                return !out.isEmpty() && eval("tImageMainView.procImg").value<ESTImage>().uid() == out.uid();
            },
            120000));
    }

    // The image point (preview pixels) under the centre of a window pixel.
    QPointF imagePoint(QQuickItem *view, QPoint scene) { return view->mapFromScene(QPointF(scene) + QPointF(0.5, 0.5)); }

    // The unedited colour at a preview pixel: the photo's mean over the pixel's footprint.
    QRgb unedited(QPointF p)
    {
        const double sx = double(photoW) / preview().width(), sy = double(photoH) / preview().height();
        const int x0 = std::clamp(int((p.x() - 1) * sx), 0, photoW - 1), x1 = std::clamp(int((p.x() + 1) * sx), x0 + 1, photoW);
        const int y0 = std::clamp(int((p.y() - 1) * sy), 0, photoH - 1), y1 = std::clamp(int((p.y() + 1) * sy), y0 + 1, photoH);
        const cv::Scalar m = cv::mean(photoPixels(cv::Rect(x0, y0, x1 - x0, y1 - y0)));
        return qRgb(int(m[0] + 0.5), int(m[1] + 0.5), int(m[2] + 0.5));
    }
    // The result's colour at an image point: the preview handed to the views, sampled bilinearly
    // as a scaled texture is.
    QRgb result(const QImage &proc, QPointF p)
    {
        const double fx = std::clamp(p.x() - 0.5, 0.0, proc.width() - 1.001), fy = std::clamp(p.y() - 0.5, 0.0, proc.height() - 1.001);
        const int x = int(fx), y = int(fy);
        const double ax = fx - x, ay = fy - y;
        const QRgb c00 = proc.pixel(x, y), c10 = proc.pixel(x + 1, y), c01 = proc.pixel(x, y + 1), c11 = proc.pixel(x + 1, y + 1);
        const auto mix = [&](int (*ch)(QRgb)) {
            return int((ch(c00) * (1 - ax) + ch(c10) * ax) * (1 - ay) + (ch(c01) * (1 - ax) + ch(c11) * ax) * ay + 0.5);
        };
        return qRgb(mix(qRed), mix(qGreen), mix(qBlue));
    }
    QImage procImage() { return host->property("procImg").value<ESTImage>().toQImage(); }

    // Sample points of a pane of the window: a grid inside it, away from the photo's column
    // borders (12 flat columns) and from the pane's edges and the navigator.
    QVector<QPoint> samples(QQuickItem *pane, QQuickItem *view, const std::function<bool(QPoint)> &keep = {})
    {
        QVector<QPoint> out;
        const QRectF r = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
        for (int j = 1; j < 8; ++j)
            for (int i = 1; i < 8; ++i) {
                const QPoint s(int(r.x() + r.width() * i / 8), int(r.y() + r.height() * j / 8));
                const QPointF p = imagePoint(view, s);
                const double fx = p.x() * photoW / preview().width();
                const double col = std::fmod(fx, photoW / 12.0);
                if (p.x() < 2 || p.y() < 2 || p.x() > preview().width() - 3 || p.y() > preview().height() - 3)
                    continue;
                if (col < 60 || col > photoW / 12.0 - 60)
                    continue;
                if (keep && !keep(s))
                    continue;
                if (QQuickItem *nav = part("navWindow"))
                    if (nav->isVisible() && nav->mapRectToScene(QRectF(-8, -8, nav->width() + 16, nav->height() + 16)).contains(s))
                        continue;
                out << s;
            }
        return out;
    }
    // Largest difference at the pane's samples between the window and the unedited photo
    // (unedited true) or the handed result.
    int worstAgainst(const QImage &shot, QQuickItem *pane, QQuickItem *view, bool uneditedRef, int *count = nullptr,
                     const std::function<bool(QPoint)> &keep = {})
    {
        const QImage proc = uneditedRef ? QImage() : procImage();
        const QVector<QPoint> pts = samples(pane, view, keep);
        if (count)
            *count = pts.size();
        int worst = 0;
        for (const QPoint &s : pts) {
            const QPointF p = imagePoint(view, s);
            worst = std::max(worst, channelDiff(shot.pixel(s), uneditedRef ? unedited(p) : result(proc, p)));
        }
        return worst;
    }
    QImage shot(const QString &name)
    {
        QImage g = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        g.save(shots + "/" + name + ".png");
        return g;
    }
    QQuickItem *pane(const char *name = "contentarea2")
    {
        QQuickItem *p = part(name);
        return p ? p : part("contentarea");
    }

    void wheel(QPoint at, int steps)
    {
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent e(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &e);
        }
    }
    void drag(QPoint from, QPoint by, int steps = 20)
    {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window, from + by * i / steps);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + by);
    }
    QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

} // namespace

// The image area lies between the main tool bar and the module bottom bar, left of the right-hand
// panel, at two window sizes; the fitted image is centred in it. Save writes the dropped photo.
TEST_F(ViewWindow, BetweenTheBarsAndSaved)
{
    load();
    if (HasFatalFailure())
        return;
    writePhoto(1800, 1200);
    dropPhoto();
    if (HasFatalFailure())
        return;
    const int rightPanel = eval("tModulesView.width").toInt();
    for (const QSize size : {QSize(1200, 800), QSize(900, 600)}) {
        window->resize(size);
        ASSERT_TRUE(harness::waitFor([&] { return window->contentItem()->size() == QSizeF(size); }));
        QQuickItem *bar = qobject_cast<QQuickItem *>(harness::object("mainToolbar"));
        QQuickItem *bottom = qobject_cast<QQuickItem *>(harness::object("tModuleBottomBar"));
        ASSERT_TRUE(bar && bottom);
        const QRectF h = host->mapRectToScene(QRectF(0, 0, host->width(), host->height()));
        const QRectF t = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QRectF b = bottom->mapRectToScene(QRectF(0, 0, bottom->width(), bottom->height()));
        EXPECT_GT(t.height(), 0);
        EXPECT_EQ(h.top(), t.bottom()) << size.width();
        EXPECT_EQ(h.bottom(), b.top()) << size.width();
        EXPECT_EQ(h.left(), 0);
        EXPECT_EQ(h.width(), size.width() - rightPanel);
        EXPECT_EQ(layout()->width(), host->width());
        EXPECT_EQ(layout()->height(), host->height());
        // A resize keeps the zoom and centres the image; Ctrl+0 fits it again, whole and centred.
        ASSERT_TRUE(harness::activate(window));
        QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(zoom(), layout()->property("fitScale").toDouble());
        const QRectF im = procView()->mapRectToScene(QRectF(QPointF(), preview()));
        EXPECT_NEAR(im.center().x(), h.center().x(), 1);
        EXPECT_NEAR(im.center().y(), h.center().y(), 1.5);
        EXPECT_TRUE(h.contains(im));
        // On the screen: the tool bar's grey above the area's top line, the area's background
        // right below it, the bottom bar below the area.
        const QImage g = shot(QString("window-%1x%2").arg(size.width()).arg(size.height()));
        const int x = int(h.left()) + 4;
        EXPECT_NE(g.pixel(x, int(t.bottom()) - 2), qRgb(0x1a, 0x1a, 0x1a));
        EXPECT_EQ(g.pixel(x, int(h.top()) + 2), qRgb(0x1a, 0x1a, 0x1a));
        EXPECT_EQ(g.pixel(x, int(h.bottom()) - 2), qRgb(0x1a, 0x1a, 0x1a));
        EXPECT_NE(g.pixel(x, int(b.top()) + 2), qRgb(0x1a, 0x1a, 0x1a));
    }

    // Save writes the dropped file.
    const QDateTime written = QFileInfo(photo).lastModified();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QWindow *options = nullptr;
    ASSERT_TRUE(harness::waitFor([&] { return (options = harness::topLevel("JPEG Options")) && options->isExposed(); }));
    harness::click(harness::findText(options, "Save"));
    EXPECT_TRUE(harness::waitFor(
        [&] { return QFileInfo(photo).lastModified() != written && !eval("isBusy").toBool(); }, 240000));
    OIIO::ImageSpec spec;
    const cv::Mat saved = fixtures::read(photo.toStdString(), &spec);
    EXPECT_EQ(saved.cols, photoW);
    EXPECT_EQ(saved.rows, photoH);
    // The module's result, not the file as it was.
    if (saved.size == photoPixels.size) {
        EXPECT_GT(fixtures::maxDiff(saved, photoPixels), 20);
    }
    EXPECT_EQ(harness::failures(), 0);
}

// A new user's walk through the image area with a dropped 24 MP photo.
TEST_F(ViewWindow, WalkThrough)
{
    load();
    if (HasFatalFailure())
        return;
    window->resize(1200, 800);
    writePhoto();
    dropPhoto();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(harness::activate(window));
    QQuickItem *area = pane();

    // Centred at its fit, showing the result.
    EXPECT_DOUBLE_EQ(zoom(), layout()->property("fitScale").toDouble());
    EXPECT_LT(zoom(), 1);
    const QRectF im = procView()->mapRectToScene(QRectF(QPointF(), preview()));
    const QPointF c = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    EXPECT_NEAR(im.center().x(), c.x(), 1);
    EXPECT_NEAR(im.center().y(), c.y(), 1.5);
    int n = 0;
    EXPECT_LE(worstAgainst(shot("fit"), area, procView(), false, &n), 8);
    EXPECT_GE(n, 20);
    // The effect changes the picture: the unedited photo differs from what shows.
    EXPECT_GT(worstAgainst(shot("fit"), area, procView(), true), 20);

    // Space held: the unedited photo and its label.
    QTest::keyPress(window, Qt::Key_Space);
    EXPECT_TRUE(harness::waitFor([&] { return !procView()->isVisible(); }));
    EXPECT_TRUE(eval("tActions.viewOrig.shortcutPressed").toBool());
    EXPECT_TRUE(part("befAftText")->parentItem()->isVisible());
    EXPECT_LE(worstAgainst(shot("space-fit"), area, origView(), true), 8);

    // The wheel zooms about the pointer (Space still held).
    const QPoint at = centreOf(area) + QPoint(150, 60);
    for (int i = 0; i < 10; ++i) {
        const QPointF before = procView()->mapFromScene(QPointF(at));
        const double z = zoom();
        wheel(at, 1);
        EXPECT_NEAR(zoom(), z * 1.1, 1e-9);
        const QPointF after = procView()->mapToScene(before);
        EXPECT_NEAR(after.x(), at.x(), 0.5);
        EXPECT_NEAR(after.y(), at.y(), 0.5);
    }
    EXPECT_GT(zoom(), layout()->property("fitScale").toDouble());

    // A drag pans, and the mouse's release keeps the unedited photo while Space is held.
    const QPointF p0 = procView()->position();
    drag(centreOf(area), QPoint(-120, -60));
    EXPECT_NEAR(procView()->x(), p0.x() - 120, 1);
    EXPECT_NEAR(procView()->y(), p0.y() - 60, 1);
    EXPECT_FALSE(procView()->isVisible());
    EXPECT_LE(worstAgainst(shot("space-panned"), area, origView(), true), 8);

    // Space released: the result again, where the pan left it.
    QTest::keyRelease(window, Qt::Key_Space);
    EXPECT_TRUE(harness::waitFor([&] { return procView()->isVisible(); }));
    EXPECT_FALSE(eval("tActions.viewOrig.shortcutPressed").toBool());
    EXPECT_LE(worstAgainst(shot("panned"), area, procView(), false), 8);

    // A press of the mouse alone shows the unedited photo until the release.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centreOf(area));
    EXPECT_FALSE(procView()->isVisible());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centreOf(area));
    EXPECT_TRUE(procView()->isVisible());

    // A drag far beyond the edges stops with the image's corner at the area's corner.
    drag(centreOf(area), QPoint(2000, 1500), 40);
    QPointF tl = procView()->mapToItem(area, QPointF(0, 0));
    EXPECT_NEAR(tl.x(), 0, 1);
    EXPECT_NEAR(tl.y(), 0, 1);
    drag(centreOf(area), QPoint(-3000, -2200), 60);
    QPointF br = procView()->mapToItem(area, QPointF(preview().width(), preview().height()));
    EXPECT_NEAR(br.x(), area->width(), 1);
    EXPECT_NEAR(br.y(), area->height(), 1);

    // The navigator shows above the fit; dragging its frame moves the view with it.
    QQuickItem *nav = part("navWindow");
    QQuickItem *frame = part("navRect");
    QQuickItem *navImage = part("navImage");
    ASSERT_TRUE(nav && frame && navImage);
    EXPECT_TRUE(nav->isVisible());
    const QPointF frame0 = frame->position();
    drag(centreOf(frame), QPoint(-40, -24), 16);
    EXPECT_LT(frame->x(), frame0.x() - 20);
    EXPECT_LT(frame->y(), frame0.y() - 10);
    tl = procView()->mapFromScene(area->mapToScene(QPointF(0, 0)));
    EXPECT_NEAR(tl.x(), frame->x() / navImage->width() * preview().width(), 3);
    EXPECT_NEAR(tl.y(), frame->y() / navImage->height() * preview().height(), 3);
    EXPECT_LE(worstAgainst(shot("navigated"), area, procView(), false), 8);

    // The five layouts show both images at once.
    const char *modes[][2] = {{"horizontalSplitView", "split.view.horizontal"},
                              {"verticalSplitView", "split.view.vertical"},
                              {"singleHSplitView", "single.view.overlap.split.horizontal"},
                              {"singleVSplitView", "single.view.overlap.split.vertical"},
                              {"singleView", "single.view.overlap"}};
    for (const auto &m : modes) {
        eval(QString("tActions.%1.trigger()").arg(m[0]));
        EXPECT_EQ(eval("tImageMainView.state").toString(), m[1]);
        ASSERT_TRUE(layout() && procView());
        EXPECT_EQ(preview().width(), origView()->width()) << m[1];
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QImage g = shot(m[1]);
        if (part("contentarea2")) {
            // Side by side or stacked: the unedited photo in the first pane, the result in the second.
            EXPECT_LE(worstAgainst(g, part("contentarea"), origView(), true), 8) << m[1];
            EXPECT_LE(worstAgainst(g, part("contentarea2"), procView(), false), 8) << m[1];
        } else {
            // The split line: the unedited photo on its first side, the result on the other.
            QQuickItem *line = part("splitLine");
            if (line) {
                const QPointF lc = line->mapToScene(QPointF(line->width() / 2, line->height() / 2));
                const bool vertical = line->height() > line->width();
                const auto side = [&](QPoint s) { return vertical ? s.x() - lc.x() : s.y() - lc.y(); };
                int nb = 0, na = 0;
                EXPECT_LE(worstAgainst(g, pane(), origView(), true, &nb, [&](QPoint s) { return side(s) < -10; }), 8) << m[1];
                EXPECT_LE(worstAgainst(g, pane(), procView(), false, &na, [&](QPoint s) { return side(s) > 10; }), 8) << m[1];
                EXPECT_GE(nb, 5) << m[1];
                EXPECT_GE(na, 5) << m[1];
            } else {
                EXPECT_LE(worstAgainst(g, pane(), procView(), false), 8) << m[1];
            }
        }
    }
    EXPECT_EQ(harness::failures(), 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The window's settings, as the program names them (read from the test's own folder).
    QCoreApplication::setOrganizationName("Korvane Labs");
    QCoreApplication::setOrganizationDomain("com.korvanelabs");
    QCoreApplication::setApplicationName("Korvane Auralo");
    kvRegisterQmlTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
