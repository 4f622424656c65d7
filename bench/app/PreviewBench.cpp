// Previews of an 18-megapixel photo (5640 x 3172, KV_BENCH_PHOTO_18MP) in the program's real
// window on a 1600 x 1000 screen:
// - open-to-first-frame-18mp: launch with the photo to the first processed frame drawn, against
//   reading the file and the main effect's preview with the same parameters at the same preview
//   size, straight on the engine;
// - slider-drag-18mp: the last move of a one-second drag of "Brightness" on the main effect's panel
//   to the redrawn view, against one preview request of that effect;
// - brightness-only-preview: a preview request after a change of the finishing pass's brightness,
//   against one after a change of a key of the first stage's base step (all steps run again);
//   line-brightness-preview: the same for the panel's Brightness, which the first stage's line
//   pass reads;
// - preset-click: a click on a preset thumbnail to the redrawn view, against the full preview;
// - develop-, lucidel-, expressive- and border-late-key-preview: on the engine, a preview request
//   of that effect at the program's preview size after a change of a key that only its last pass
//   reads, against one after a change of a key its first pass reads.
// - gl-turns-preview: the main effect's preview on the engine at the program's preview size with
//   the engine taking turns at the software OpenGL driver, against the same preview with turns
//   switched off (KV_GL_TURNS=0), each in a process of its own.
// The program runs on a new home: its first launch fills the caches and the preset store and is
// reported on a line of its own; the medians are of the launches after it, against reference runs
// after one that builds the GL programs.
// The bench runs itself again under its own 1600 x 1000 X server; the program runs in a child.
#include "Develop.h"
#include "Expressive.h"
#include "KVBorder.h"
#include "KvMain.h"
#include "Lucidel.h"
#include "RoraVuv.h"
#include "TImageSrc.h"
#include "TImprocServer.h"
#include "WindowHarness.h"
#include "ZelImage.h"
#include "ZelRoiImage.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kLaunches = 3; // measured, after one launch that fills the new home's caches and preset store
constexpr int kDrags = 3;
constexpr int kRequests = 3;
constexpr int kEffectRequests = 7; // requests of each late-key line (those of the cheap passes are short and noisy)
const QString kPreviewTag = QStringLiteral("==procPreviewTag==");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const char *what, const char *refName, const std::vector<double> &ours, const std::vector<double> &ref)
{
    const double o = median(ours), r = median(ref);
    std::printf("compare %s: ours %.3f ms, %s %.3f ms, ratio %.3f\n", what, o, refName, r, r > 0 ? o / r : 0.0);
    std::fflush(stdout);
}

// Processes events until done() or the time is up.
bool pump(const std::function<bool()> &done, int ms)
{
    const qint64 end = nowMs() + ms;
    while (!done()) {
        if (nowMs() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Until no new emission of spy for quiet ms (at most limit ms).
void settle(QSignalSpy &spy, int quiet, int limit = 180000)
{
    int n = -1;
    qint64 since = nowMs();
    const qint64 end = nowMs() + limit;
    while (nowMs() < end) {
        if (spy.count() != n) {
            n = spy.count();
            since = nowMs();
        }
        if (nowMs() - since >= quiet)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QQuickItem *rowNamed(QQuickItem *root, const QString &name)
{
    for (QQuickItem *c : root->findChildren<QQuickItem *>()) {
        if (QString::fromLatin1(c->metaObject()->className()).startsWith(QLatin1String("PmSliderStd_"))
            && c->property("name").toString() == name)
            return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------- inside the program

// Times of swapped frames, written on the render thread.
QMutex g_swapMutex;
std::vector<qint64> g_swaps;

qint64 firstSwapAfter(qint64 t)
{
    QMutexLocker lock(&g_swapMutex);
    for (qint64 s : g_swaps)
        if (s >= t)
            return s;
    return -1;
}

void out(const char *key, double v)
{
    std::printf("%s %.3f\n", key, v);
    std::fflush(stdout);
}

// Times one preview request of the effect after key takes value: to its result.
double requestAfter(QObject *effect, QSignalSpy &effectSpy, const QString &key, double value)
{
    const int before = effectSpy.count();
    const qint64 t = nowMs();
    QMetaObject::invokeMethod(effect, "setValue", Q_ARG(QString, key), Q_ARG(QVariant, value));
    int id = 0;
    QMetaObject::invokeMethod(effect, "proc", Q_RETURN_ARG(int, id), Q_ARG(QString, kPreviewTag));
    if (!pump([&] { return effectSpy.count() > before; }, 180000))
        return -1;
    return double(nowMs() - t);
}

// The time of the last result after an action at since: the view is redrawn with it once no result
// has come for three seconds; -1 when none came within a minute.
qint64 lastResultAfter(QSignalSpy &spy, qint64 since)
{
    qint64 lastResult = -1;
    int n = spy.count();
    qint64 quietSince = nowMs();
    while (nowMs() - since < 600000) {
        if (spy.count() != n) {
            n = spy.count();
            lastResult = quietSince = nowMs();
        }
        if (nowMs() - quietSince > 3000 && (lastResult >= 0 || nowMs() - since > 60000))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return lastResult;
}

// Clicks on the second and third thumbnails of the preset list, in turn, each to the view redrawn
// with its last result (no result for three seconds after it).
void presetClicks(QQuickWindow *w, QObject *screen, QSignalSpy &blendSpy)
{
    QMetaObject::invokeMethod(screen, "showPresetsPan");
    settle(blendSpy, 2000);
    QQuickItem *list = screen->findChild<QQuickItem *>(QStringLiteral("thmbList"));
    if (!list) {
        std::printf("KVFAIL no preset list\n");
        return;
    }
    for (int i = 0; i < kRequests; ++i) {
        const int index = 1 + i % 2;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
        QCoreApplication::processEvents();
        QQuickItem *tile = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, index));
        if (!tile || !tile->isVisible()) {
            std::printf("KVFAIL no preset thumbnail %d\n", index);
            return;
        }
        const QPoint at = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
        const qint64 clicked = nowMs();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        const qint64 lastResult = lastResultAfter(blendSpy, clicked);
        const qint64 drawn = lastResult >= 0 ? firstSwapAfter(lastResult) : -1;
        out("KVPRESET", drawn >= 0 ? double(drawn - clicked) : -1.0);
    }
}

void scenario(bool measureAll)
{
    using namespace harness;
    QQuickWindow *w = window();
    QObject::connect(w, &QQuickWindow::frameSwapped, [] {
        QMutexLocker lock(&g_swapMutex);
        g_swaps.push_back(nowMs());
    });
    // The first processed frame: the first swap after the module's preview reached the view.
    qint64 changedAt = -1;
    if (!pump([&] {
            if (changedAt < 0 && previewShown())
                changedAt = nowMs();
            return changedAt >= 0 && firstSwapAfter(changedAt) >= 0;
        }, 600000)) {
        std::printf("KVFAIL no first frame\n");
        return;
    }
    out("KVFIRST", double(firstSwapAfter(changedAt)));
    std::printf("KVPREVIEW %d %d %d\n", eval("tImageProc.procPreviewRoi._previewDec").toInt(),
                eval("tImageProc.procPreviewRoi._previewW").toInt(), eval("tImageProc.procPreviewRoi._previewH").toInt());
    QObject *screen = object("tImageProc.loadedModule.item");
    QObject *effect = screen ? screen->property("procModule").value<QObject *>() : nullptr;
    QObject *blend = screen ? screen->property("blend").value<QObject *>() : nullptr;
    if (!effect || !blend) {
        std::printf("KVFAIL no effect\n");
        return;
    }
    std::printf("KVPARAMS %s\n",
                QJsonDocument::fromVariant(effect->property("params")).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    if (!measureAll)
        return;

    QSignalSpy blendSpy(blend, SIGNAL(proced(QString, ESTImage)));
    QSignalSpy effectSpy(effect, SIGNAL(proced(QString, ESTImage)));
    settle(blendSpy, 2000);
    QMetaObject::invokeMethod(screen, "showParamsPan");
    settle(blendSpy, 1000);
    QQuickItem *row = rowNamed(qobject_cast<QQuickItem *>(screen), QStringLiteral("brightness"));
    QQuickItem *sldr = row ? row->findChild<QQuickItem *>(QStringLiteral("sldr")) : nullptr;
    if (!sldr || !sldr->isVisible()) {
        std::printf("KVFAIL no visible Brightness slider\n");
        return;
    }

    // One-second drags across the slider, one move a frame, let go where the last move ended.
    const double width = sldr->width() - 21;
    for (int i = 0; i < kDrags; ++i) {
        const double from = i % 2 ? 0.6 : -0.6, to = -from;
        QMetaObject::invokeMethod(effect, "setValue", Q_ARG(QString, QStringLiteral("brightness")), Q_ARG(QVariant, from));
        settle(blendSpy, 1500);
        auto at = [&](double v) {
            return sldr->mapToScene(QPointF(10.5 + (v + 1) / 2 * width, sldr->height() / 2)).toPoint();
        };
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at(from));
        const int moves = 60;
        qint64 lastMove = 0;
        for (int k = 1; k <= moves; ++k) {
            QTest::mouseMove(w, at(from + (to - from) * k / moves));
            lastMove = nowMs();
            QTest::qWait(16);
        }
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at(to));
        const qint64 lastResult = lastResultAfter(blendSpy, lastMove);
        const qint64 drawn = lastResult >= 0 ? firstSwapAfter(std::max(lastResult, lastMove)) : -1;
        out("KVDRAG", drawn >= 0 ? double(drawn - lastMove) : -1.0);
    }

    // The effect's own preview requests: after a Brightness change (the panel's, the finishing
    // pass's), after a base-step change.
    settle(blendSpy, 2000);
    for (int i = 0; i < kRequests; ++i) {
        out("KVPOST", requestAfter(effect, effectSpy, QStringLiteral("postbrightness"), i % 2 ? 0.3 : -0.3));
        settle(blendSpy, 1000);
    }
    for (int i = 0; i < kRequests; ++i) {
        out("KVBRIGHT", requestAfter(effect, effectSpy, QStringLiteral("brightness"), i % 2 ? 0.3 : -0.3));
        settle(blendSpy, 1000);
    }
    for (int i = 0; i < kRequests; ++i) {
        out("KVSTAGE1", requestAfter(effect, effectSpy, QStringLiteral("basesharpness"), i % 2 ? 0.3 : 0.4));
        settle(blendSpy, 1000);
    }
    presetClicks(w, screen, blendSpy);
}

int runProgram(char **argv)
{
    static QByteArray argv0 = argv[0];
    static QByteArray photo = argv[2];
    static bool measureAll = std::strcmp(argv[3], "all") == 0;
    char *args[] = {argv0.data(), photo.data(), nullptr};
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            auto *poll = new QTimer(qApp);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, [poll] {
                // Not while the photo is read: the read's own event loop has to end first.
                if (!harness::window() || harness::window()->property("isBusy").toBool())
                    return;
                poll->stop();
                scenario(measureAll);
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            });
            poll->start();
        });
    });
    return kvMain(2, args, QStringLiteral("qrc:/main.qml"));
}

// ---------------------------------------------------------------- the bench

struct ProgramRun
{
    std::vector<double> first, drags, bright, post, stage1, presets;
    double firstLaunch = -1; // the launch on the new home
    int dec = 0, w = 0, h = 0;
    QVariantMap params;
    bool ok = true;
};

void runProgramOnce(const QString &home, const QString &photo, bool measureAll, bool countFirst, ProgramRun &run)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORMTHEME");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = nowMs();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--kv-program"), photo, measureAll ? QStringLiteral("all") : QStringLiteral("first")});
    if (!p.waitForFinished(1800000))
        p.kill();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 2)
            continue;
        const double v = f[1].toDouble();
        if (f[0] == "KVFIRST" && !countFirst)
            run.firstLaunch = v - double(start);
        else if (f[0] == "KVFIRST")
            run.first.push_back(v - double(start));
        else if (f[0] == "KVDRAG")
            run.drags.push_back(v);
        else if (f[0] == "KVBRIGHT")
            run.bright.push_back(v);
        else if (f[0] == "KVPOST")
            run.post.push_back(v);
        else if (f[0] == "KVSTAGE1")
            run.stage1.push_back(v);
        else if (f[0] == "KVPRESET")
            run.presets.push_back(v);
        else if (f[0] == "KVPREVIEW" && f.size() >= 4) {
            run.dec = f[1].toInt();
            run.w = f[2].toInt();
            run.h = f[3].toInt();
        } else if (f[0] == "KVPARAMS") {
            run.params = QJsonDocument::fromJson(line.mid(9)).toVariant().toMap();
        } else if (f[0] == "KVFAIL") {
            std::fprintf(stderr, "preview bench: %s\n", line.constData());
            run.ok = false;
        }
    }
}

// The photo read and its preview region at the program's preview size.
struct PreviewSource
{
    ZelImage image;
    TImageSrc reader;
    ZelRoiImage roi;

    bool open(const QString &photo, const ProgramRun &run)
    {
        reader.setOutputTo(&image);
        if (!reader.openImage(photo))
            return false;
        roi.setFullInput(image.output());
        roi.setValue(QStringLiteral("offset"), QPoint(0, 0));
        roi.setValue(QStringLiteral("dec"), run.dec);
        roi.setValue(QStringLiteral("size"), QSize(run.w, run.h));
        QSignalSpy roiSpy(&roi, SIGNAL(proced(QString, ESTImage)));
        roi.proc(kPreviewTag);
        return pump([&] { return roiSpy.count() > 0; }, 120000);
    }
};

// Reading the photo and one preview of the main effect with the program's parameters and region.
double readAndPreview(const QString &photo, const ProgramRun &run)
{
    const qint64 t = nowMs();
    PreviewSource source;
    if (!source.open(photo, run))
        return -1;
    ZelImage &image = source.image;
    ZelRoiImage &roi = source.roi;
    RoraVuv effect;
    effect.setFullInput(image.output());
    effect.setInput(roi.output());
    effect.setParams(run.params);
    QSignalSpy spy(&effect, SIGNAL(proced(QString, ESTImage)));
    effect.proc(kPreviewTag);
    if (!pump([&] { return spy.count() > 0; }, 300000))
        return -1;
    return double(nowMs() - t);
}

// n preview requests of one effect, each after the key took the next of two values.
std::vector<double> previewsAfter(Zeleffect &effect, const QString &key, const QVariant &a, const QVariant &b,
                                  int n = kRequests)
{
    std::vector<double> times;
    QSignalSpy spy(&effect, SIGNAL(proced(QString, ESTImage)));
    for (int i = 0; i < n; ++i) {
        const int before = spy.count();
        const qint64 t = nowMs();
        effect.setValue(key, i % 2 ? a : b);
        effect.proc(kPreviewTag);
        if (!pump([&] { return spy.count() > before; }, 300000))
            return {};
        times.push_back(double(nowMs() - t));
    }
    return times;
}

// In a process of its own (the driver's turns are decided once a process): kEffectRequests
// previews of the main effect after a change of a first-stage key, each time printed as KVTURNS.
int runTurnsPreviews(char **argv)
{
    int argc1 = 1;
    QGuiApplication app(argc1, argv);
    ProgramRun run;
    run.dec = std::atoi(argv[3]);
    run.w = std::atoi(argv[4]);
    run.h = std::atoi(argv[5]);
    qRegisterMetaType<ESTImage>("ESTImage");
    // Requests made before the engine runs are dropped.
    if (!pump([] { return TImprocServer::instance()->isRunning(); }, 60000))
        return 1;
    PreviewSource source;
    if (!source.open(QString::fromLocal8Bit(argv[2]), run))
        return 1;
    RoraVuv effect;
    effect.setFullInput(source.image.output());
    effect.setInput(source.roi.output());
    effect.setParams(QJsonDocument::fromJson(qgetenv("KV_TURNS_PARAMS")).toVariant().toMap());
    // The first request builds the GL programs.
    previewsAfter(effect, QStringLiteral("basesharpness"), 0.2, 0.2, 1);
    for (double t : previewsAfter(effect, QStringLiteral("basesharpness"), 0.3, 0.4, kEffectRequests))
        out("KVTURNS", t);
    return 0;
}

std::vector<double> turnsPreviews(const QString &photo, const ProgramRun &run, bool turns)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_TURNS_PARAMS", QJsonDocument::fromVariant(run.params).toJson(QJsonDocument::Compact));
    if (!turns)
        env.insert("KV_GL_TURNS", "0");
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--kv-turns"), photo, QString::number(run.dec), QString::number(run.w), QString::number(run.h)});
    if (!p.waitForFinished(1800000))
        p.kill();
    std::vector<double> times;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("KVTURNS "))
            times.push_back(line.mid(8).toDouble());
    return times;
}

// The later passes of the tone, painterly and border effects alone, against all of their passes.
void lateKeyPreviews(const QString &photo, const ProgramRun &run)
{
    PreviewSource source;
    if (!source.open(photo, run))
        return;
    struct Line
    {
        const char *what;
        std::function<Zeleffect *()> make;
        const char *lateKey;
        QVariant lateA, lateB;
        const char *firstKey; // set to 0.2, then -0.3 and 0.3
        QVariantMap setup = {};
    };
    const Line lines[] = {
        {"develop-late-key-preview", [] { return new Develop; }, "vtAmount", -0.3, 0.3, "brightness"},
        {"lucidel-late-key-preview", [] { return new Lucidel; }, "vignette.amount", -0.3, 0.3, "exposure.brightness"},
        {"expressive-late-key-preview", [] { return new Expressive; }, "stroke.lightness", -0.3, 0.3, "stroke.size"},
        {"border-late-key-preview", [] { return new KVBorder; }, "borderColor", "#c02040", "#20c040", "borderSize",
         {{"borderType", 13}}}, // a textured preset border
    };
    for (const Line &l : lines) {
        std::unique_ptr<Zeleffect> effect(l.make());
        effect->setFullInput(source.image.output());
        effect->setInput(source.roi.output());
        for (auto it = l.setup.constBegin(); it != l.setup.constEnd(); ++it)
            effect->setValue(it.key(), it.value());
        // The first request prepares the input.
        previewsAfter(*effect, QLatin1String(l.firstKey), 0.2, 0.2, 1);
        const std::vector<double> late =
            previewsAfter(*effect, QLatin1String(l.lateKey), l.lateA, l.lateB, kEffectRequests);
        const std::vector<double> first = previewsAfter(*effect, QLatin1String(l.firstKey), -0.3, 0.3, kEffectRequests);
        if (late.empty() || first.empty()) {
            std::fprintf(stderr, "preview bench: %s gave no preview\n", l.what);
            continue;
        }
        report(l.what, "full-preview", late, first);
    }
}

int runBench(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString photo = qEnvironmentVariable("KV_BENCH_PHOTO_18MP");
    if (photo.isEmpty() || !QFile::exists(photo)) {
        std::fprintf(stderr, "preview bench: KV_BENCH_PHOTO_18MP names no photo (scripts/bench makes it)\n");
        return 1;
    }
    QTemporaryDir home;
    {
        QSettings s(home.path() + "/config/Korvane Labs/Korvane Auralo.conf", QSettings::IniFormat);
        s.setValue("LAST_AUTOUPD", QDate::currentDate().toString("yyyyMMdd"));
        s.setValue("deployment/updateUrl", "http://127.0.0.1:9/updates/korvaneauralo_win.txt");
        s.setValue("showWelcome", false);
        s.setValue("permission_collect_usage", false);
    }
    // The first launch on the new home builds the QML and shader caches and the preset store, as
    // the first launch after installing does once; the photographer's everyday launches, and the
    // medians, come after it.
    ProgramRun run;
    for (int i = 0; i <= kLaunches && run.ok; ++i)
        runProgramOnce(home.path(), photo, i == kLaunches, i > 0, run);
    if (!run.ok || run.first.empty() || run.dec <= 0) {
        std::fprintf(stderr, "preview bench: the program did not show the photo\n");
        return 1;
    }
    std::fprintf(stderr, "preview bench: preview dec %d, %d x %d\n", run.dec, run.w, run.h);
    // The reference's first run in this process builds its GL programs: not counted either.
    readAndPreview(photo, run);
    std::vector<double> ref;
    for (int i = 0; i < kLaunches; ++i)
        ref.push_back(readAndPreview(photo, run));
    report("open-to-first-frame-18mp", "read+preview", run.first, ref);
    std::printf("first launch on a new home (caches and preset store built): ours %.0f ms\n", run.firstLaunch);
    std::fflush(stdout);
    report("slider-drag-18mp", "one-preview", run.drags, run.bright);
    report("brightness-only-preview", "full-preview", run.post, run.stage1);
    report("line-brightness-preview", "full-preview", run.bright, run.stage1);
    report("preset-click", "full-preview", run.presets, run.stage1);
    lateKeyPreviews(photo, run);
    const std::vector<double> locked = turnsPreviews(photo, run, true), unlocked = turnsPreviews(photo, run, false);
    if (locked.empty() || unlocked.empty())
        std::fprintf(stderr, "preview bench: the turns previews gave no time\n");
    else
        report("gl-turns-preview", "unlocked", locked, unlocked);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--kv-program") == 0)
        return runProgram(argv);
    if (argc > 5 && std::strcmp(argv[1], "--kv-turns") == 0)
        return runTurnsPreviews(argv);
    if (qEnvironmentVariableIsSet("KV_PREVIEW_BENCH_SCREEN"))
        return runBench(argc, argv);
    // Again, under an X server of the size the figures are for.
    QCoreApplication app(argc, argv);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_PREVIEW_BENCH_SCREEN", "1600x1000");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args = {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                        QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    p.start(QStringLiteral("xvfb-run"), args);
    if (!p.waitForFinished(-1))
        return 1;
    return p.exitCode();
}
