// The module framework on the program's own window and engine, each against the same engine
// work driven from C++:
// - preset-thumbs: 12 RoraVuv thumbnails of a 6000x4000 photo through the pipeline's preset
//   requests, against 12 runs of the effect on the same preset region;
// - module-first-preview: loadModule to the first drawn preview, against region, effect and blend
//   run one after another.
#include "EngineStop.h"
#include "KvAppDelegate.h"
#include "ProgramHome.h"
#include "QmlTypes.h"
#include "TImageSrc.h"
#include "TImprocServer.h"
#include "ZelImage.h"
#include "ZelRoiImage.h"
#include "Zeleffect.h"
#include "Blend.h"
#include "RoraVuv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QtQml/qqml.h>
#include <QQuickWindow>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

// Works on its own copy, so the caller's samples keep their order. {9, 5, 7} gives 7; with an even
// count the upper of the two middle values is taken, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Both values are already in milliseconds. A reference of 0, which median() returns when there are
// no samples, prints ratio 0 instead of dividing by it.
void printCompare(const char *what, double ours, const char *ref, double refv)
{
    std::printf("compare %s: ours %.3f ms, %s %.3f ms, ratio %.3f\n", what, ours, ref, refv,
                refv > 0 ? ours / refv : 0.0);
    std::fflush(stdout);
}

// Generous: a 6000x4000 photo on two busy cores takes minutes.
bool waitFor(const std::function<bool()> &cond, int ms = 600000)
{
    QElapsedTimer t;
    t.start();
    // The screens and their signals live on this thread, so the condition can change only if
    // events are processed between the checks.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// A photo-like 6000x4000 picture: gradients, edges and texture.
QString makePhoto(const QString &dir)
{
    QImage im(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(im.scanLine(y));
        for (int x = 0; x < im.width(); ++x) {
            // A repeatable texture value from 0 to 31, computed without a random generator so that
            // each run gets the same photo. At x=1, y=0 it is 7919 >> 3 = 989, and 989 & 31 = 29.
            // The largest sum, about 466 million, fits an int.
            const int n = ((x * 7919 + y * 104729) >> 3) & 31;
            // The masks let gradient plus texture wrap round: 254 + 29 = 283 becomes 27, which
            // adds hard edges near the bright end.
            row[x] = qRgb((x * 255 / 6000 + n) & 255, (y * 255 / 4000 + n) & 255, ((x ^ y) >> 4) & 255);
        }
    }
    QPainter p(&im);
    p.setBrush(QColor(240, 200, 40));
    p.drawEllipse(QPoint(3000, 2000), 1200, 900);
    // The painter has to be finished before the image it draws on is saved.
    p.end();
    const QString path = dir + QStringLiteral("/photo-6000x4000.jpg");
    // An empty path reports that saving failed; main() checks for it together with the QML load.
    return im.save(path, "JPG", 90) ? path : QString();
}

// Runs effect.proc() for each set-up step and waits for all of their completions.
bool runAll(Zeleffect &effect, const std::vector<std::function<void()>> &steps)
{
    std::set<int> pending;
    // With the effect as context object, the handler runs in the effect's thread, so completions
    // sent from a worker thread arrive through the event loop.
    auto c = QObject::connect(&effect, &Zeleffect::procedCmd, &effect,
                              [&](int id, ESTImage, bool) { pending.erase(id); });
    for (const auto &step : steps) {
        step();
        // The id is known only after proc() returns. Queued completions are not handled before
        // waitFor() processes events, so by then each id is in the set. All steps are submitted
        // before the wait.
        pending.insert(effect.proc());
    }
    const bool ok = waitFor([&] { return pending.empty(); });
    // The handler refers to the local pending set, so it must be gone before this function
    // returns, after a timeout too.
    QObject::disconnect(c);
    return ok;
}

int failedAt(int line)
{
    std::fprintf(stderr, "bench_modules: step at line %d failed\n", line);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the directory holding the photo outlives the
    // application and the engine.
    const ProgramHome home;
    QApplication app(argc, argv);
    home.useForSettings();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    // The types have to be registered before main.qml is loaded, since its imports are resolved
    // then.
    kvRegisterQmlTypes();

    const QString photo = makePhoto(home.path());
    QQmlApplicationEngine engine;
    // On every way out, the engine's worker ends before the window and the application.
    const EngineStop engineStop;
    kvSetupRootContext(engine, new KvAppDelegate(&engine));
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty() || photo.isEmpty())
        return failedAt(__LINE__);
    QObject *win = engine.rootObjects().first();
    // Objects, properties and methods are reached by name from here on, so a rename on the QML
    // side shows up only when this program runs.
    QObject *proc = win->findChild<QObject *>(QStringLiteral("tImageProc"));
    QObject *presets = win->findChild<QObject *>(QStringLiteral("tPresets"));
    if (!proc || !presets)
        return failedAt(__LINE__);
    auto loaded = [&] { return proc->property("_bLoaded").toBool(); };
    // Looks the item up afresh on each call because loading a module can replace it. Call it only
    // while a module is loaded: the chain does not test for a missing loadedModule.
    auto screen = [&] {
        return proc->property("loadedModule").value<QObject *>()->property("item").value<QObject *>();
    };
    // The first screen comes with the sample image; then the photo replaces it.
    if (!waitFor(loaded))
        return failedAt(__LINE__);
    TImageSrc reader;
    reader.setOutputTo(proc->property("inputImage").value<ZelImage *>());
    if (!reader.openImage(photo))
        return failedAt(__LINE__);
    // A preview other than the one drawn at drawnBefore is on view: the open screen's latest
    // blended result.
    QQmlExpression shownExpr(qmlContext(win), win, QStringLiteral("tImageMainView.procImg"));
    const auto shownUid = [&] { return shownExpr.evaluate().value<ESTImage>().uid(); };
    // Captured by reference in previewDrawn, so setting it to the uid on view before an action
    // makes the next wait look for a newer picture.
    int drawnBefore = -1;
    auto previewDrawn = [&] {
        QObject *s = loaded() ? screen() : nullptr;
        QObject *b = s ? s->property("blend").value<QObject *>() : nullptr;
        const ESTImage out = b ? b->property("output").value<ESTImage>() : ESTImage();
        // With drawnBefore at 41, an output of 41 is the old picture, and an output of 42 while
        // the view still shows 41 is computed but not yet shown. The wait ends once both are 42.
        return !out.isEmpty() && out.uid() != drawnBefore && shownUid() == out.uid();
    };
    if (!waitFor([&] { return loaded() && previewDrawn(); }))
        return failedAt(__LINE__);

    auto *roi = qobject_cast<Zeleffect *>(proc->property("procPreviewRoi").value<QObject *>());
    if (!roi)
        return failedAt(__LINE__);
    // The reference chains start from this same image, so both sides work on the same pixels.
    const ESTImage working = roi->fullInput();

    // module-first-preview
    const int reps = qEnvironmentVariableIsSet("KV_BENCH_REPS") ? qEnvironmentVariableIntValue("KV_BENCH_REPS") : 3;
    std::vector<double> ours, ref;
    QString firstPreset;
    QVariantMap previewRoi;
    for (int i = 0; i < reps; ++i) {
        // Closing at the start of a repetition makes each load a real one and leaves the last
        // module open, which the preset part below depends on.
        QMetaObject::invokeMethod(screen(), "cancel");
        if (!waitFor([&] { return !loaded(); }))
            return failedAt(__LINE__);
        drawnBefore = shownUid();
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(proc, "loadModule", Q_ARG(QVariant, QStringLiteral("roravuv")),
                                  Q_ARG(QVariant, QStringLiteral("KmRoraVuvGUI.qml")));
        if (!waitFor(previewDrawn))
            return failedAt(__LINE__);
        ours.push_back(t.nsecsElapsed() / 1e6);
        // Read after the time is taken. The preset and region of the last repetition are what the
        // reference chain repeats.
        firstPreset = qobject_cast<Zeleffect *>(screen()->property("procModule").value<QObject *>())->preset();
        QMetaObject::invokeMethod(proc, "setPreviewRoi");
        previewRoi = roi->params();
    }
    for (int i = 0; i < reps; ++i) {
        ZelRoiImage region;
        RoraVuv module;
        Blend blend;
        QElapsedTimer t;
        t.start();
        region.setFullInput(working);
        if (!runAll(region, {[&] { region.setParams(previewRoi); }}))
            return failedAt(__LINE__);
        // Each stage reads the output of the one before, so runAll() has to finish before output()
        // is taken. The chain is deliberately sequential.
        module.setInput(region.output());
        module.setFullInput(working);
        if (!runAll(module, {[&] { module.setPreset(firstPreset); }}))
            return failedAt(__LINE__);
        blend.setInput(module.output());
        blend.setInput1(region.output());
        // The empty step sets nothing but still causes one proc() call, as runAll() submits one
        // request per step.
        if (!runAll(blend, {[] {}}))
            return failedAt(__LINE__);
        ref.push_back(t.nsecsElapsed() / 1e6);
    }
    printCompare("module-first-preview", median(ours), "engine-chain", median(ref));

    // preset-thumbs: the last 12 presets of the open module, in the cache's order.
    QSignalSpy idSpy(presets, SIGNAL(ids(QVariant)));
    QMetaObject::invokeMethod(presets, "requestIDsbyTag", Q_ARG(QVariant, QStringLiteral("'All Effects'")),
                              Q_ARG(QVariant, false));
    if (idSpy.isEmpty())
        return failedAt(__LINE__);
    QStringList ids = idSpy.first().first().toStringList();
    if (ids.size() < 12)
        return failedAt(__LINE__);
    // With 40 presets this keeps indices 28 to 39.
    ids = ids.mid(ids.size() - 12);
    QStringList params;
    for (const QString &id : ids) {
        QVariant p;
        // The parameter texts are collected in the order of ids, so the reference runs apply the
        // same twelve presets.
        QMetaObject::invokeMethod(presets, "params", Q_RETURN_ARG(QVariant, p), Q_ARG(QVariant, id));
        params << p.toString();
    }
    // The parameters' own preview is drawn before the thumbnails are timed.
    drawnBefore = shownUid();
    QMetaObject::invokeMethod(screen(), "showParamsPan");
    if (!waitFor(previewDrawn))
        return failedAt(__LINE__);
    ours.clear();
    ref.clear();
    QVariantMap presetRoi;
    for (int i = 0; i < reps; ++i) {
        // A new spy for each repetition, created before the requests, so thumbnails of an earlier
        // round are not counted.
        QSignalSpy made(presets, SIGNAL(thumbnail(QString, QVariant)));
        std::set<QString> pending(ids.begin(), ids.end());
        QElapsedTimer t;
        t.start();
        for (const QString &id : ids)
            QMetaObject::invokeMethod(proc, "procPreset", Q_ARG(QVariant, id));
        // Read before waitFor() processes events, so it is the region as the preset requests left
        // it; the reference runs use it below.
        presetRoi = roi->params();
        if (!waitFor([&] {
                // The list is scanned from the start on each poll. Erasing an id that is already
                // gone does nothing, so thumbnails may arrive in any order.
                for (const QList<QVariant> &args : made)
                    pending.erase(args.first().toString());
                return pending.empty();
            }))
            return failedAt(__LINE__);
        ours.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < reps; ++i) {
        ZelRoiImage region;
        RoraVuv module;
        QElapsedTimer t;
        t.start();
        region.setFullInput(working);
        if (!runAll(region, {[&] { region.setParams(presetRoi); }}))
            return failedAt(__LINE__);
        module.setInput(region.output());
        module.setFullInput(working);
        std::vector<std::function<void()>> steps;
        // Each step holds its own copy of the preset text and a reference to module, which stays
        // alive until runAll() is done.
        for (const QString &p : params)
            steps.push_back([&module, p] { module.setPreset(p); });
        if (!runAll(module, steps))
            return failedAt(__LINE__);
        ref.push_back(t.nsecsElapsed() / 1e6);
    }
    // Both figures are for the whole batch, with the region step included in the reference: 600 ms
    // means 50 ms per thumbnail.
    printCompare("preset-thumbs", median(ours), "single-effect-runs", median(ref));
    return 0;
}
