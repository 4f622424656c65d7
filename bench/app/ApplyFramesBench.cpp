// A full-size apply of an 8000 x 6000 photo in the program's real window (external-editor mode:
// OK applies the main effect and writes the result over the file), the window asked for a frame
// every 16 ms as a running animation asks:
// - apply-longest-frame-gap: the longest time between two swapped frames from OK until the file is
//   written, against the longest single band the engine held the driver for in that run;
// - apply-esc-to-end: Esc during a pass drawn in bands to the end of the program, against the
//   longest band of that run.
// The bench runs itself again under its own X server; each apply runs in a child on a new home.
#include "FrameLog.h"
#include "GLTurns.h"
#include "ImageFixtures.h"
#include "KvMain.h"
#include "TImageSave.h"
#include "WindowHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRuns = 3;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const char *what, const std::vector<double> &ours, const std::vector<double> &band)
{
    const double o = median(ours), r = median(band);
    std::printf("compare %s: ours %.3f ms, longest-band %.3f ms, ratio %.3f\n", what, o, r, r > 0 ? o / r : 0.0);
    std::fflush(stdout);
}

bool moduleReady()
{
    return harness::eval("tImageProc._bLoaded").toBool() && !harness::eval("isBusy").toBool();
}

// In the program: OK, then the figures on stdout; with esc, Esc during a pass drawn in bands.
void scenario(bool esc)
{
    harness::waitFor(moduleReady, 600000);
    auto *saver = qobject_cast<TImageSave *>(harness::object("tTmageSave"));
    static FrameLog *log = nullptr;
    static qint64 ok = 0;
    log = new FrameLog(harness::window());
    QObject::connect(saver, &TImageSave::saved, [] {
        const qint64 written = FrameLog::now();
        log->stop();
        std::printf("KVGAP %lld\nKVBAND %lld\n", static_cast<long long>(log->longestGap(ok, written)),
                    static_cast<long long>(GLTurns::longestBandMs()));
        std::fflush(stdout);
    });
    ok = FrameLog::now();
    harness::activate(harness::window());
    QTest::keyClick(harness::window(), Qt::Key_Return, Qt::ControlModifier);
    if (!esc)
        return;
    // Into a pass at the full size, which the engine draws in bands.
    const long long bands = GLTurns::bandsDrawn();
    harness::waitFor([bands] { return GLTurns::bandsDrawn() - bands >= 3; }, 600000);
    static qint64 pressed = 0;
    pressed = FrameLog::now();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        std::printf("KVESC %lld\nKVBAND %lld\n", static_cast<long long>(FrameLog::now() - pressed),
                    static_cast<long long>(GLTurns::longestBandMs()));
        std::fflush(stdout);
    });
    harness::activate(harness::window());
    QTest::keyClick(harness::window(), Qt::Key_Escape);
}

int runProgram(char **argv)
{
    static QByteArray argv0 = argv[0];
    static QByteArray photo = argv[2];
    static bool esc = std::strcmp(argv[3], "esc") == 0;
    char *args[] = {argv0.data(), photo.data(), nullptr};
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            auto *poll = new QTimer(qApp);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, [poll] {
                if (!harness::window() || harness::window()->property("isBusy").toBool())
                    return;
                poll->stop();
                scenario(esc);
            });
            poll->start();
        });
    });
    return kvMain(2, args, QStringLiteral("qrc:/main.qml"));
}

// One apply in a child on a new home; the figures it printed.
QMap<QString, double> runOnce(const QString &source, bool esc)
{
    QTemporaryDir home;
    const QString file = home.path() + "/photo.png";
    QFile::copy(source, file);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORMTHEME");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--kv-program"), file, esc ? QStringLiteral("esc") : QStringLiteral("ok")});
    if (!p.waitForFinished(1800000))
        p.kill();
    QMap<QString, double> figures;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2)
            figures[QString::fromLatin1(f[0])] = f[1].toDouble();
    }
    return figures;
}

int runBench(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString photo = dir.path() + "/photo-8000x6000.png";
    if (!fixtures::writeLargePhoto(photo.toStdString(), 8000, 6000)) {
        std::fprintf(stderr, "apply frames bench: cannot write %s\n", qPrintable(photo));
        return 1;
    }
    std::vector<double> gaps, bands, escs, escBands;
    for (int i = 0; i < kRuns; ++i) {
        const auto f = runOnce(photo, false);
        if (f.contains("KVGAP")) {
            gaps.push_back(f["KVGAP"]);
            bands.push_back(f["KVBAND"]);
        }
        const auto e = runOnce(photo, true);
        if (e.contains("KVESC")) {
            escs.push_back(e["KVESC"]);
            escBands.push_back(e["KVBAND"]);
        }
    }
    if (gaps.empty() || escs.empty()) {
        std::fprintf(stderr, "apply frames bench: no apply was measured\n");
        return 1;
    }
    report("apply-longest-frame-gap", gaps, bands);
    report("apply-esc-to-end", escs, escBands);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--kv-program") == 0)
        return runProgram(argv);
    if (qEnvironmentVariableIsSet("KV_APPLY_BENCH_SCREEN"))
        return runBench(argc, argv);
    // Again, under an X server of its own.
    QCoreApplication app(argc, argv);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_APPLY_BENCH_SCREEN", "1600x1000");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                                         QCoreApplication::applicationFilePath()});
    if (!p.waitForFinished(-1))
        return 1;
    return p.exitCode();
}
