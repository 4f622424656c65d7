// One mouse move on RoraVuv's "Auralo Strength" in the program's real window on a 24 MP photo, to
// the swapped frame showing that preview; against the RoraVuv effect's own preview request with
// the same input and parameters, in the same run.
#include "ESTImage.h"
#include "EngineStop.h"
#include "KvAppDelegate.h"
#include "ProgramHome.h"
#include "QmlTypes.h"
#include "TImageSrc.h"
#include "ZelImage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The reference loop passes this string as the argument of the effect's proc call.
const QString kPreviewTag = QStringLiteral("==procPreviewTag==");

// Polls done() and runs the event loop for up to 5 ms between checks, because results, mouse
// handling and frames need this thread's events; a plain sleep would hold them back. done() is
// tested before the clock, so a condition that already holds returns true even with ms at 0. False
// means the time ran out.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// No new result for quiet ms.
void settle(QSignalSpy &spy, int quiet)
{
    // No count equals -1, so the first pass always starts the timer before elapsed() is read.
    // There is no upper limit: a spy that keeps receiving results keeps this loop running.
    int n = -1;
    QElapsedTimer t;
    while (true) {
        if (spy.count() != n) {
            n = spy.count();
            t.restart();
        }
        if (t.elapsed() >= quiet)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Takes a copy, so the caller's order survives the sort. Seven values give the one at index 3; an
// even count gives the upper of the two middle ones, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Compares only the start of the class name, because the engine appends a generated suffix to
// types written in QML. The search is recursive and returns the first match that ok accepts, or
// null.
QQuickItem *findByType(QQuickItem *root, const char *type, const std::function<bool(QQuickItem *)> &ok)
{
    for (QQuickItem *c : root->findChildren<QQuickItem *>()) {
        if (QString::fromLatin1(c->metaObject()->className()).startsWith(QLatin1String(type)) && ok(c))
            return c;
    }
    return nullptr;
}

int fail(const char *why)
{
    std::fprintf(stderr, "slider-to-preview bench: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const ProgramHome home;
    QApplication app(argc, argv);
    home.useForSettings();

    // The sample photo enlarged to 24 MP.
    const QString photo = home.path() + "/photo24.jpg";
    if (!QImage(QStringLiteral(KV_SAMPLE_PHOTO)).scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
             .save(photo, "JPEG", 92))
        return fail("cannot write the photo");

    // Registration and the root context both come before load(), since bindings are evaluated
    // while the QML is being created.
    kvRegisterQmlTypes();
    // Locals are destroyed in reverse order, so engineStop must stay declared after app and engine
    // for its destructor to run first.
    QQmlApplicationEngine engine;
    // On every way out, the engine's worker ends before the window and the application.
    const EngineStop engineStop;
    auto *delegate = new KvAppDelegate(&engine);
    kvSetupRootContext(engine, delegate);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    // load() returns nothing; an empty root list is how a failed load shows.
    if (engine.rootObjects().isEmpty())
        return fail("no window");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return fail("window not shown");
    QObject *proc = window->findChild<QObject *>(QStringLiteral("tImageProc"));
    if (!proc)
        return fail("no tImageProc");
    // The start screen, closed.
    QQuickItem *startup = nullptr;
    for (QQuickItem *c : window->findChildren<QQuickItem *>()) {
        if (QString::fromLatin1(c->metaObject()->className()).startsWith(QLatin1String("TStartup")))
            startup = c;
    }
    // A missing start screen is only reported, and the run goes on.
    if (startup)
        startup->setVisible(false);
    else
        std::fprintf(stderr, "no start screen found\n");

    TImageSrc reader;
    reader.setOutputTo(qobject_cast<ZelImage *>(proc->property("inputImage").value<QObject *>()));
    if (!reader.openImage(photo))
        return fail("cannot open the photo");
    QObject *screen = nullptr;
    // Each poll reads the properties again, as the loader and its item may still be null. The
    // width of 6000 ties the wait to the enlarged photo, so a screen working on a smaller image
    // does not pass.
    if (!waitFor([&] {
            QObject *loader = proc->property("loadedModule").value<QObject *>();
            QObject *item = loader ? loader->property("item").value<QObject *>() : nullptr;
            ZelImage *work = qobject_cast<ZelImage *>(proc->property("workingImage").value<QObject *>());
            if (item && item->property("idName").toString() == QLatin1String("roravuv") && work
                && work->output().width() == 6000)
                screen = item;
            return screen != nullptr;
        }, 180000))
        return fail("the RoraVuv screen did not load");
    QObject *blend = screen->property("blend").value<QObject *>();
    QObject *effect = screen->property("procModule").value<QObject *>();
    if (!blend || !effect)
        return fail("no effect");
    // Both spies are connected before the panel is shown, so the first preview cannot slip by
    // uncounted.
    QSignalSpy blendSpy(blend, SIGNAL(proced(QString, ESTImage)));
    QSignalSpy effectSpy(effect, SIGNAL(proced(QString, ESTImage)));
    QMetaObject::invokeMethod(screen, "showParamsPan");
    if (!waitFor([&] { return blendSpy.count() > 0; }, 180000))
        return fail("no first preview");
    // Late previews have to run out here, or one of them would be taken for the answer to a later
    // move.
    settle(blendSpy, 1500);

    auto *row = findByType(qobject_cast<QQuickItem *>(screen), "PmSliderStd",
                           [](QQuickItem *c) { return c->property("name").toString() == QLatin1String("radius"); });
    auto *sldr = row ? row->findChild<QQuickItem *>(QStringLiteral("sldr")) : nullptr;
    if (!sldr)
        return fail("no \"Auralo Strength\" slider");
    // Start at 0.2, then one move of a few pixels a step.
    QMetaObject::invokeMethod(effect, "setValue", Q_ARG(QString, QStringLiteral("radius")), Q_ARG(QVariant, 0.2));
    settle(blendSpy, 500);
    // Handle position for the value 0.2, with 10.5 pixels kept free at each end: a slider 221 wide
    // gives 10.5 + 0.2 * 200 = 50.5.
    const double x0 = 10.5 + 0.2 * (sldr->width() - 21);
    QPoint p = sldr->mapToScene(QPointF(x0, sldr->height() / 2)).toPoint();

    bool swapped = false;
    // With the threaded render loop frameSwapped is emitted on the render thread; the direct
    // connection sets the flag there at once, without waiting for this thread's event loop.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; }, Qt::DirectConnection);
    const int steps = 7;
    std::vector<double> values;
    std::vector<double> ours;
    for (int i = 0; i < steps; ++i) {
        // Taken before the press, so a preview counts whether the drag or the release causes it.
        const int before = blendSpy.count();
        // The handle taken, one move, let go (the slider commits while dragging or at the release,
        // as the user's setting says).
        const QPoint from = p;
        // Steps 0 to 4 go 14 pixels right, steps 5 and 6 go 14 left. p is kept between steps, so
        // each press lands where the last release was.
        p += QPoint((i / 5) % 2 ? -14 : 14, 0);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        // The first half of the way, 7 pixels, is moved before the clock starts; the time covers
        // the final move, the release, the preview and its frame.
        QTest::mouseMove(window, from + (p - from) / 2);
        QElapsedTimer t;
        t.start();
        QTest::mouseMove(window, p);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, p);
        if (!waitFor([&] { return blendSpy.count() > before; }, 120000)) {
            std::fprintf(stderr, "radius %s, press at %d,%d in %dx%d, slider value %s\n",
                         qPrintable(effect->property("params").toMap().value("radius").toString()), from.x(), from.y(),
                         window->width(), window->height(), qPrintable(sldr->property("value").toString()));
            return fail("no preview after a move");
        }
        // Cleared only once the preview has arrived, so that a frame swapped earlier does not end
        // the measurement.
        swapped = false;
        if (!waitFor([&] { return swapped; }, 10000))
            return fail("no frame after a preview");
        ours.push_back(t.nsecsElapsed() / 1e6);
        // The value the effect really holds after the move, kept so that the reference can replay
        // the same steps.
        values.push_back(effect->property("params").toMap().value("radius").toDouble());
        settle(blendSpy, 300);
    }
    settle(blendSpy, 1000);

    // The effect's own preview request, same input and the same parameter steps.
    std::vector<double> ref;
    // Back to the same start value, so the first reference step is the same change as the first
    // slider step.
    QMetaObject::invokeMethod(effect, "setValue", Q_ARG(QString, QStringLiteral("radius")), Q_ARG(QVariant, 0.2));
    settle(blendSpy, 500);
    for (int i = 0; i < steps; ++i) {
        // Counts the effect's own signal, so the reference time ends before any blending or
        // drawing.
        const int before = effectSpy.count();
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(effect, "setValue", Q_ARG(QString, QStringLiteral("radius")),
                                  Q_ARG(QVariant, values[i]));
        // The returned id is received but not compared; the spy's count tells that a result has
        // come.
        int id = 0;
        QMetaObject::invokeMethod(effect, "proc", Q_RETURN_ARG(int, id), Q_ARG(QString, kPreviewTag));
        if (!waitFor([&] { return effectSpy.count() > before; }, 60000))
            return fail("no result of the effect");
        ref.push_back(t.nsecsElapsed() / 1e6);
        // Lets the Blend output triggered by this step finish, so that its work does not run into
        // the next timing.
        settle(blendSpy, 300);
    }
    const double o = median(ours), r = median(ref);
    // A ratio above 1 means the slider path took longer than the bare effect; a reference of 0
    // prints 0 instead of dividing.
    std::printf("compare slider-to-preview-24mp: ours %.3f ms, engine-proc %.3f ms, ratio %.3f\n", o, r,
                r > 0 ? o / r : 0.0);
    std::fflush(stdout);
    return 0;
}
