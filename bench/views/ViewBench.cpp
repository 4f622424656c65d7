// Frame intervals of the image views while panning a 24 MP preview, and the time from a drawn
// preview to its frame, each against a plain painted item holding the same picture.
#include "ColorManager.h"
#include "QmlTypes.h"
#include "TImageView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QTest>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>
// Last: Xlib's macros clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The reference: a painted item that only holds a QImage and draws it.
class PlainImageItem : public QQuickPaintedItem
{
public:
    explicit PlainImageItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}
    // The explicit update() matters when the new picture has the size of the old one: the size
    // setters then change nothing and would not cause a repaint.
    void setImage(const QImage &im)
    {
        image = im;
        setSize(im.size());
        setContentsSize(im.size());
        update();
    }
    void paint(QPainter *p) override { p->drawImage(0, 0, image); }
    QImage image;
};

// Channel 0 rises with x, channel 1 with y, channel 2 repeats every 256 pixels along the diagonal,
// and the fourth is constant 255. At width 6000, x = 3000 gives 3000 * 255 / 6000 = 127.
ESTImage gradient(int w, int h)
{
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y) {
        auto *row = m.ptr<cv::Vec4b>(y);
        for (int x = 0; x < w; ++x)
            row[x] = cv::Vec4b(uchar(x * 255 / w), uchar(y * 255 / h), uchar((x + y) & 255), 255);
    }
    return ESTImage(m, 1, QPoint());
}

// Sorts its own copy; 300 intervals give the value at index 150, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs step(i) n times, each followed by its frame; the median interval between frames in ms.
double frameIntervals(QQuickWindow *w, int n, const std::function<void(int)> &step)
{
    QElapsedTimer t;
    std::vector<double> d;
    bool swapped = false;
    // Direct, so the flag is set at the swap itself even when that happens on the render thread.
    auto c = QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] { swapped = true; }, Qt::DirectConnection);
    // Pumps events until a swap, then clears the flag for the next wait. After 5 seconds it gives
    // up, so a window that stops drawing shows up as very long intervals and not as a hang.
    auto waitFrame = [&] {
        QElapsedTimer guard;
        guard.start();
        while (!swapped && guard.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        swapped = false;
    };
    // One untimed frame first, so the clock starts right after a swap and the first interval is a
    // whole one.
    w->update();
    waitFrame();
    t.start();
    for (int i = 0; i < n; ++i) {
        step(i);
        // Asks for a frame even if the step changed nothing visible; otherwise the wait could run
        // into its 5 second limit.
        w->update();
        waitFrame();
        d.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
    }
    // The lambda holds a reference to the local flag, so the connection must not outlive this
    // call.
    QObject::disconnect(c);
    return median(d);
}

// unitOurs is appended to both times, and a reference of 0 prints a ratio of 0.
void printCompare(const char *what, const char *unitOurs, double ours, const char *ref, double refv)
{
    std::printf("compare %s: ours %.3f ms%s, %s %.3f ms%s, ratio %.3f\n", what, ours, unitOurs, ref, refv, unitOurs,
                refv > 0 ? ours / refv : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    kvRegisterQmlTypes();
    QQmlApplicationEngine engine;
    engine.load(QUrl::fromLocalFile(QStringLiteral(KV_BENCH_QML)));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QObject *host = window->findChild<QObject *>(QStringLiteral("host"));
    if (!window || !host)
        return 1;
    QTest::qWaitForWindowExposed(window);

    const int steps = 300;
    const ESTImage big = gradient(6000, 4000);
    const QImage bigQ = big.toQImage();

    // Reference first: a plain painted item with the same picture, moved one pixel a step.
    double plain = 0;
    {
        auto *item = new PlainImageItem(window->contentItem());
        // Raised above its siblings, so the reference is drawn on top of the views.
        item->setZ(100);
        item->setImage(bigQ);
        // Runs from 0 to -199 and then jumps back to 0.
        plain = frameIntervals(window, steps, [&](int i) { item->setX(-double(i % 200)); });
        // Removed before the views are measured, since it would cover them and add to their
        // frames.
        delete item;
    }

    // The first mode is also the one whose result is printed without a mode name.
    const char *modes[] = {"single.view.overlap", "single.view.overlap.split.vertical",
                           "single.view.overlap.split.horizontal", "split.view.vertical", "split.view.horizontal"};
    for (const char *mode : modes) {
        // Functions written in QML take QVariant parameters, so each argument is wrapped; with
        // another type invokeMethod would not find the function.
        QMetaObject::invokeMethod(host, "setView", Q_ARG(QVariant, QString::fromLatin1(mode)));
        QMetaObject::invokeMethod(host, "drawOrigView", Q_ARG(QVariant, QVariant::fromValue(big)));
        QMetaObject::invokeMethod(host, "drawProcView", Q_ARG(QVariant, QVariant::fromValue(big)));
        QMetaObject::invokeMethod(host, "setZoom", Q_ARG(QVariant, 1.0));
        // Real mouse events: press in the processed view and drag it sideways, a pixel a step.
        auto *item = qobject_cast<QQuickItem *>(host);
        // Right of the centre and below it, so the same point falls in the second half of both a
        // vertical and a horizontal split.
        QPoint p = item->mapToScene(QPointF(item->width() * 0.75, item->height() * 0.6)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, p);
        const double ours = frameIntervals(window, steps, [&](int i) {
            // A sweep without jumps after the first step: i = 0 is at p - 100, i = 99 at p - 1, i
            // = 100 at p, i = 199 at p - 99 and i = 200 at p - 100 again.
            QTest::mouseMove(window, p + QPoint((i / 100) % 2 ? -(i % 100) : (i % 100) - 100, 0));
        });
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, p);
        char what[96];
        std::snprintf(what, sizeof what, "view-pan-24mp%s%s", std::strcmp(mode, modes[0]) ? " " : "",
                      std::strcmp(mode, modes[0]) ? mode : "");
        printCompare(what, " per frame", ours, "plain-painted-item", plain);
    }

    // From a drawn 1600 x 1000 preview to its frame, through a non-sRGB display profile.
    {
        // Without an X display dpy is null; the property steps are then skipped and the timing
        // still runs.
        Display *dpy = XOpenDisplay(nullptr);
        QFile f(QStringLiteral(":/iccprofiles/Adobe98.icc"));
        f.open(QIODevice::ReadOnly);
        const QByteArray adobe = f.readAll();
        const Atom atom = dpy ? XInternAtom(dpy, "_ICC_PROFILE", False) : 0;
        if (dpy) {
            // With format 8 the length is counted in bytes.
            XChangeProperty(dpy, DefaultRootWindow(dpy), atom, XA_CARDINAL, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(adobe.constData()), adobe.size());
            // Waits until the server has handled the change, so the profile is in place before
            // ColorManager is called, even for a reader on another connection.
            XSync(dpy, False);
        }
        ColorManager::instance().setDisplayProfileForWindow(window);
        QMetaObject::invokeMethod(host, "setView", Q_ARG(QVariant, QStringLiteral("single.view.overlap")));
        // Four separate buffers with equal pixels, used in turn, so that successive steps never
        // hand over the same buffer.
        std::vector<ESTImage> previews;
        for (int i = 0; i < 4; ++i)
            previews.push_back(gradient(1600, 1000));
        const double ours = frameIntervals(window, 40, [&](int i) {
            QMetaObject::invokeMethod(host, "drawProcView", Q_ARG(QVariant, QVariant::fromValue(previews[i % 4])));
        });
        // Converted ahead of the timing, so the reference does not pay for toQImage().
        std::vector<QImage> plainPreviews;
        for (const ESTImage &e : previews)
            plainPreviews.push_back(e.toQImage());
        auto *item = new PlainImageItem(window->contentItem());
        item->setZ(100);
        const double ref = frameIntervals(window, 40, [&](int i) { item->setImage(plainPreviews[i % 4]); });
        delete item;
        printCompare("view-draw-preview", "", ours, "plain-painted-item", ref);
        if (dpy) {
            // A root window property stays after its client disconnects, so the one set above is
            // removed explicitly.
            XDeleteProperty(dpy, DefaultRootWindow(dpy), atom);
            XCloseDisplay(dpy);
        }
    }
    return 0;
}
