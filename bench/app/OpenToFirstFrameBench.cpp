// Open to first frame, 24 megapixels: from the accept of the open dialog (Return in Qt's own file
// dialog of the real window) until the window has drawn the first frame that shows the photo.
// Ours: the program (kvMain, in a child process of this binary); reference: oiiotool reading the
// same file, in the same run.
#include "BenchCompare.h"
#include "KvMain.h"
#include "WindowHarness.h"

#include <OpenImageIO/imageio.h>
#include <QApplication>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The parent role writes two identical photos, prepares a private home with settings, starts this
// binary with --kv-child and collects its KVTIME lines before any benchmark runs. The child runs
// the real program and, from a timer in its event loop, drives the file dialog kOpens times and
// prints one time per open. The benchmark for the program therefore only replays recorded times,
// while the oiiotool benchmark measures live.
constexpr int kOpens = 5;
QStringList g_files; // two copies, opened in turn (the same file again is not read)
// Seconds in the order of the opens, with -1 for one whose frame did not appear in time.
std::vector<double> g_oursSeconds;

// ---------------------------------------------------------------- inside the program

// The photo shown and its module preview drawn: the view shows the blend's latest result (a change,
// taken as saved so Open asks nothing).
void settle()
{
    using namespace harness;
    // Work left over from the previous open would be counted in the next one, so the program has
    // to be idle with its preview drawn.
    waitFor([] { return !eval("isBusy").toBool() && previewShown(); }, 60000);
    eval("isProcViewChanged = false");
}

// Ctrl+O brings up the dialog, the handler types the path and presses Return, and the time ends at
// the first frame swapped after the window title has changed. Gives seconds, or -1 if no such
// frame comes within a minute.
double openOnce(const QString& path)
{
    using namespace harness;
    settle();
    QElapsedTimer clock;
    bool swapped = false;
    bool shown = false;
    QMetaObject::Connection titled;
    // Copying shown into swapped puts the two events in order: frames swapped before the title
    // change leave swapped false, and the first one after it ends the wait.
    QMetaObject::Connection c = QObject::connect(window(), &QQuickWindow::frameSwapped, [&] { swapped = shown; });
    whileModal(
        [](QObject* o) { return qobject_cast<QFileDialog*>(o) != nullptr; },
        [&](QObject* o) {
            auto* dlg = qobject_cast<QFileDialog*>(o);
            waitFor([&] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }, 10000);
            auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
            // Selecting everything before typing replaces what the field held. The text is
            // compared after each try, so lost or altered keystrokes lead to another, up to three.
            for (int attempt = 0; attempt < 3 && edit->text() != path; ++attempt) {
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, path);
            }
            // An open completion popup would receive the Return key meant for the dialog.
            if (edit->completer() && edit->completer()->popup())
                edit->completer()->popup()->hide();
            // The open runs inside this key press: the clock starts here, the title marks the read.
            titled = QObject::connect(window(), &QWindow::windowTitleChanged, window(), [&] { shown = true; });
            clock.start();
            QTest::keyClick(edit, Qt::Key_Return);
        },
        [] {
            activate(window());
            QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
        },
        30000);
    const bool ok = waitFor([&] { return swapped; }, 60000);
    const double s = clock.nsecsElapsed() * 1e-9;
    // Both handlers capture locals by reference, so they must be disconnected before returning; a
    // later frame would otherwise write to variables that no longer exist.
    QObject::disconnect(c);
    QObject::disconnect(titled);
    return ok ? s : -1;
}

int runChild(int argc, char** argv)
{
    // The program is given argv[0] alone and so does not see --kv-child.
    static QByteArray argv0 = argv[0];
    char* args[] = { argv0.data(), nullptr };
    g_files = qEnvironmentVariable("KV_BENCH_FILES").split('\n');
    // The routine runs when the application object is constructed inside kvMain, which gives a way
    // in without changing the program. The zero timer then defers the work until the event loop
    // runs. qAddPreRoutine takes a plain function pointer, so the lambda cannot capture.
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            auto* poll = new QTimer(qApp);
            poll->setInterval(50);
            QObject::connect(poll, &QTimer::timeout, [poll] {
                using namespace harness;
                if (!window() || !window()->isExposed() || QApplication::activeModalWidget())
                    return;
                // Stopped before the opens begin: they run events themselves, and a live timer
                // would enter this handler again.
                poll->stop();
                eval("tStartup.visible = false");
                // The files alternate a, b, a, b, a, so no open repeats the file before it.
                for (int i = 0; i < kOpens; ++i)
                    std::printf("KVTIME %.6f\n", openOnce(g_files[i % 2]));
                // stdout is a pipe here and therefore buffered, so the times are pushed out before
                // the program exits.
                std::fflush(stdout);
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            });
            poll->start();
        });
    });
    (void)argc;
    return kvMain(1, args, QStringLiteral("qrc:/main.qml"));
}

// ---------------------------------------------------------------- the bench

QTemporaryDir* g_home;

bool writePhoto(const QString& path)
{
    const int w = 6000, h = 4000;
    // Widened to size_t before multiplying; the buffer takes 6000 x 4000 x 3 = 72,000,000 bytes.
    std::vector<unsigned char> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(size_t(y) * w + x) * 3];
            // The three channels stay within a byte without wrapping: red lies between 28 and 228,
            // green reaches 254 at x = 5999, and blue at most 124 + 119 = 243.
            p[0] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.003) * std::cos(y * 0.002));
            p[1] = static_cast<unsigned char>((x * 255) / w);
            p[2] = static_cast<unsigned char>(((x ^ y) & 31) * 4 + (y * 120) / h);
        }
    auto out = OIIO::ImageOutput::create(path.toStdString());
    OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::UINT8);
    spec.attribute("CompressionQuality", 90);
    // The chain stops at the first failure, and close counts as well because the end of the file
    // may be written there.
    return out && out->open(path.toStdString(), spec) && out->write_image(OIIO::TypeDesc::UINT8, px.data())
        && out->close();
}

void BM_OpenToFirstFrameOurs(benchmark::State& state)
{
    // Static, because the function is entered anew for each repetition and has to go on with the
    // next recorded time. A failed entry is not passed over, so later repetitions report the error
    // too.
    static size_t next = 0;
    for (auto _ : state) {
        if (next >= g_oursSeconds.size() || g_oursSeconds[next] < 0) {
            state.SkipWithError("the program did not show the photo");
            return;
        }
        state.SetIterationTime(g_oursSeconds[next++]);
    }
}

// oiiotool reading every pixel of the same file at once (no lazy cache).
void BM_OpenToFirstFrameOiiotool(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        // Started before the process, so the tool's own start-up is part of its time.
        clock.start();
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start("oiiotool", { "-i:now=1", g_files[0] });
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
            state.SkipWithError("oiiotool could not read the photo");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
    }
}

// One iteration per repetition uses exactly one of the kOpens recorded times; more would run past
// the end of the list.
BENCHMARK(BM_OpenToFirstFrameOurs)->Iterations(1)->Repetitions(kOpens)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstFrameOiiotool)->Iterations(1)->Repetitions(kOpens)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--kv-child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = &home;
    QDir().mkpath(home.path() + "/work");
    g_files = QStringList { home.path() + "/work/photo-a.jpg", home.path() + "/work/photo-b.jpg" };
    if (!writePhoto(g_files[0]) || !QFile::copy(g_files[0], g_files[1])) {
        std::fprintf(stderr, "cannot write the 24-megapixel photo\n");
        return 1;
    }
    // The program in a child with its own settings: no start screen, no sample, no update check.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform theme can supply a native file dialog, in which openOnce would not find the
    // fileNameEdit field.
    env.remove("QT_QPA_PLATFORMTHEME");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    env.insert("KV_BENCH_FILES", g_files.join('\n'));
    {
        // The path has to match the file the program's own QSettings opens under the new config
        // folder. The block's end destroys s, which writes the values to disk before the child
        // starts.
        QSettings s(home.path() + "/config/Korvane Labs/Korvane Auralo.conf", QSettings::IniFormat);
        s.setValue("LAST_AUTOUPD", QDate::currentDate().toString("yyyyMMdd"));
        s.setValue("deployment/updateUrl", "http://127.0.0.1:9/updates/korvaneauralo_win.txt");
        s.setValue("showWelcome", false);
        s.setValue("permission_collect_usage", false);
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), { "--kv-child" });
    // After ten minutes the child is killed; times it did not deliver then show up as a benchmark
    // error.
    if (!p.waitForFinished(600000))
        p.kill();
    // The prefix picks the times out of whatever else the program prints, and mid(7) skips its
    // seven characters.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("KVTIME "))
            g_oursSeconds.push_back(line.mid(7).toDouble());
    return kvbench::runAndCompare(argc, argv,
        { { "open-to-first-frame-24mp", "BM_OpenToFirstFrameOurs", "oiiotool", "BM_OpenToFirstFrameOiiotool", 1.0,
            "ms" } });
}
