// Develop, Lucidel and HSLadjust through the engine: a 1200x800 preview (parameter change on a
// prepared input) and a 24-megapixel apply (new input), against one full-frame copy at the same size.
// Lucidel's apply is also compared with darktable-cli's local contrast (local laplacian mode) on the
// same photo, when darktable-cli is installed: its whole run, and its run less a pass-through run.
#include "BenchCompare.h"
#include "Develop.h"
#include "ESTImage.h"
#include "GLFloor.h"
#include "HSLadjust.h"
#include "Lucidel.h"
#include "TImprocServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {

// These come to 0.96 and 24 megapixels. photoAt() tests only for previewSize and answers any other
// size with the full photo, so a third size needs a branch there too.
const cv::Size previewSize(1200, 800), fullSize(6000, 4000);

// The sample photo, scaled to the requested size (RGBA).
cv::Mat photo(const cv::Size &size)
{
    QImage img(QStringLiteral(KV_SAMPLE_IMAGE));
    img = img.convertToFormat(QImage::Format_RGBA8888);
    // src only wraps the pixels of img, so img has to outlive the resize; out owns its memory and
    // can be returned. The row stride is passed because image rows may carry padding, and RGBA8888
    // gives the four-byte layout that CV_8UC4 reads.
    cv::Mat src(img.height(), img.width(), CV_8UC4, img.bits(), size_t(img.bytesPerLine()));
    cv::Mat out;
    cv::resize(src, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

// The first call decodes and scales both sizes, whichever one is asked for; later calls return the
// same two images. The benchmarks call it before their timing loops, so that cost stays out of the
// measurements. The returned reference is to shared pixels, which callers must not modify.
const cv::Mat &photoAt(const cv::Size &size)
{
    static cv::Mat preview = photo(previewSize), full = photo(fullSize);
    return size == previewSize ? preview : full;
}

// Returns true as soon as pred() holds, even if the time is already up, because the condition is
// tested before the clock. The default limit is ten minutes.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 600000)
{
    QElapsedTimer t;
    t.start();
    // The loop sleeps until an event or the next tick, leaving the cores to the engine.
    QTimer tick;
    // Without this timer WaitForMoreEvents could block for good when pred() turns true without an
    // event reaching this thread, as a plain state flag may, and the timeout would not be checked
    // either.
    tick.start(2);
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Sends one request through the engine and waits for its result.
bool process(Zeleffect &effect, const QString &tag)
{
    bool done = false;
    // Only a result carrying the requested tag ends the wait; results of other requests on the
    // same effect are ignored.
    auto c = QObject::connect(&effect, &Zeleffect::proced, [&](const QString &t, const ESTImage &) {
        if (t == tag)
            done = true;
    });
    effect.proc(tag);
    const bool ok = waitFor([&] { return done; });
    // Needed after a timeout as well: the handler refers to the local done, so a late result must
    // not reach it once this function has returned.
    QObject::disconnect(c);
    return ok;
}

// Two parameter sets with the same keys, so that switching from one to the other replaces each
// value and leaves nothing over from the previous set.
struct Settings
{
    QVariantMap a, b;
};

// A name other than Develop or Lucidel gets the HSL parameters. make() falls back in the same way,
// so the two functions have to be extended together.
Settings settingsOf(const QString &module)
{
    Settings s;
    if (module == "Develop") {
        s.a = {{"brightness", 0.3}, {"shadow", 0.4}, {"highlight", -0.3}, {"dynamic", 0.5}, {"details", 0.4},
               {"saturation", 0.2}, {"vibrance", 0.3}, {"temperature", 0.2}, {"tint", 0.1}, {"hlHue", 0.1},
               {"hlSat", 0.3}, {"sdHue", 0.6}, {"sdSat", 0.2}, {"vtAmount", -0.4}, {"vtMidp", 0.5}, {"vtFeather", 0.5}};
    } else if (module == "Lucidel") {
        s.a = {{"lucidel.low", 0.4}, {"lucidel.medium", 0.3}, {"lucidel.high", 0.2}, {"lucidel.sharpness", 0.3},
               {"exposure.brightness", 0.2}, {"exposure.shadow", 0.3}, {"color.saturation", 0.2},
               {"color.temperature", -0.2}, {"splittone.highlightsat", 0.2}, {"vignette.amount", -0.3},
               {"vignette.size", 0.5}, {"vignette.transit", 0.5}};
    } else {
        s.a = {{"hueRed", 0.3}, {"satGreen", -0.4}, {"lumBlue", 0.3}, {"satAll", 0.2}, {"lumAll", -0.1}, {"hueAquas", 0.5}};
    }
    // The copy detaches when it is first written to, so s.a keeps its values. Each value is scaled
    // by 0.8: brightness 0.3 becomes 0.24 and highlight -0.3 becomes -0.24.
    s.b = s.a;
    for (auto it = s.b.begin(); it != s.b.end(); ++it)
        it.value() = it.value().toDouble() * 0.8;
    return s;
}

std::unique_ptr<Zeleffect> make(const QString &module)
{
    if (module == "Develop")
        return std::make_unique<Develop>();
    if (module == "Lucidel")
        return std::make_unique<Lucidel>();
    return std::make_unique<HSLadjust>();
}

// Preview: the input stays, the parameters alternate, so every request recomputes the output only.
void previewRun(benchmark::State &state, const QString &module)
{
    auto effect = make(module);
    const Settings s = settingsOf(module);
    effect->setInput(ESTImage(photoAt(previewSize), 1, QPoint()));
    effect->setParams(s.a);
    // This untimed request does the work that a new input brings, leaving only the parameter
    // change for the loop.
    if (!process(*effect, "warm")) {
        state.SkipWithError("engine did not answer");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        // The warm-up used s.a, so the first timed request takes s.b, the next s.a, and so on. No
        // request repeats the parameters of the one before it.
        flip = !flip;
        effect->setParams(flip ? s.b : s.a);
        process(*effect, "preview");
    }
}

// Apply: a new full-size input (new uid, same pixels) each time, so the layers are rebuilt too.
void fullRun(benchmark::State &state, const QString &module)
{
    // There is no warm-up here: with one iteration per repetition, the timed request is the first
    // one this effect object handles.
    auto effect = make(module);
    const ESTImage base(photoAt(fullSize), 1, QPoint());
    effect->setParams(settingsOf(module).a);
    for (auto _ : state) {
        // The new image is put together from the planes of base, which was built from the RGBA
        // photo before the loop, so that construction is not timed.
        effect->setInput(ESTImage(base.halfRGBA(), base.fullY(), base.dec(), base.offset()));
        if (!process(*effect, "full")) {
            state.SkipWithError("engine did not answer");
            return;
        }
    }
}

void copyRun(benchmark::State &state, const cv::Size &size)
{
    const cv::Mat &src = photoAt(size);
    // Allocated once with the source's size and type, so copyTo() reuses the buffer and the loop
    // measures the copy without an allocation.
    cv::Mat dst(src.size(), src.type());
    for (auto _ : state) {
        src.copyTo(dst);
        // These two calls make the copied pixels count as used, so the compiler cannot drop the
        // copy.
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}

// darktable-cli on the 24 MP photo with only its local contrast module in the history.
class Darktable
{
public:
    static Darktable &instance()
    {
        // Built on first use, which darktableRun() triggers before its loop. Writing the PNG and
        // the two history files therefore happens once and outside the timed runs.
        static Darktable d;
        return d;
    }
    bool available() const { return !cli.isEmpty(); }

    // Seconds of one darktable-cli run, with the module enabled or disabled; negative on failure.
    double run(bool enabled)
    {
        const QString out = dir.filePath(enabled ? "lc.tif" : "off.tif");
        // A file left by an earlier repetition would satisfy the existence check below even if
        // this run wrote nothing.
        QFile::remove(out);
        QProcess p;
        QElapsedTimer t;
        t.start();
        // The clock is already running, so process start-up counts. The private configuration
        // directory and the in-memory library keep the user's own darktable settings and database
        // out of the run.
        p.start(cli, {input, dir.filePath(enabled ? "lc.xmp" : "off.xmp"), out, "--core", "--configdir",
                      dir.filePath("config"), "--library", ":memory:"});
        if (!p.waitForFinished(600000) || p.exitCode() != 0 || !QFile::exists(out))
            return -1;
        return t.nsecsElapsed() * 1e-9;
    }

private:
    Darktable()
    {
        // When the program is not found, cli stays empty, available() reports false and no input
        // files are prepared.
        cli = QStandardPaths::findExecutable("darktable-cli");
        if (cli.isEmpty())
            return;
        const cv::Mat &rgba = photoAt(fullSize);
        input = dir.filePath("photo.png");
        // The QImage borrows the memory of rgba, which is static in photoAt(). The conversion
        // makes its own copy without the alpha channel.
        QImage(rgba.data, rgba.cols, rgba.rows, int(rgba.step), QImage::Format_RGBA8888)
            .convertToFormat(QImage::Format_RGB888)
            .save(input, "PNG", 100);
        writeXmp("lc.xmp", true);
        writeXmp("off.xmp", false);
    }
    void writeXmp(const char *name, bool enabled)
    {
        // Local contrast, version 3: mode local laplacian, highlights 0.5, shadows 0.5, detail 1.25, midtone 0.2.
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // Only the enabled flag differs between the two files, so subtracting one run from the
        // other leaves the cost of the module.
        f.write(QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "  <rdf:Description rdf:about=\"\" xmlns:darktable=\"http://darktable.sf.net/\"\n"
                    "    darktable:xmp_version=\"4\" darktable:history_end=\"1\">\n"
                    "   <darktable:history><rdf:Seq>\n"
                    "    <rdf:li darktable:num=\"0\" darktable:operation=\"bilat\" darktable:enabled=\"%1\"\n"
                    "     darktable:modversion=\"3\" darktable:params=\"010000000000003f0000003f0000a03fcdcc4c3e\"\n"
                    "     darktable:multi_name=\"\" darktable:multi_priority=\"0\"/>\n"
                    "   </rdf:Seq></darktable:history>\n"
                    "  </rdf:Description>\n"
                    " </rdf:RDF>\n"
                    "</x:xmpmeta>\n")
                    .arg(enabled ? 1 : 0)
                    .toUtf8());
    }

    QString cli;
    QTemporaryDir dir;
    QString input;
};

// The whole darktable-cli run, or (net) that run less the same run with the module disabled
// (decode, pipeline set-up and export).
void darktableRun(benchmark::State &state, bool net)
{
    Darktable &dt = Darktable::instance();
    if (!dt.available()) {
        state.SkipWithError("darktable-cli not installed");
        return;
    }
    for (auto _ : state) {
        // The net variant starts two processes per iteration. With 6.0 s enabled and 4.5 s
        // disabled it reports 1.5 s; otherwise off is 0 and the whole 6.0 s is reported.
        const double on = dt.run(true), off = net ? dt.run(false) : 0.0;
        // Failure is signalled by -1, so it has to be caught before the subtraction: 5 s less -1
        // would pass as 6 s.
        if (on < 0 || off < 0) {
            state.SkipWithError("darktable-cli failed");
            return;
        }
        // Timing noise can make the disabled run the slower one; the lower bound keeps the
        // reported time positive.
        state.SetIterationTime(std::max(1e-6, on - off));
    }
}

// The names of these functions are the keys by which main() looks up the medians. After a rename
// that misses the table in main(), runAndCompare() finds no median and leaves that comparison out
// without a message.
void BM_DarktableLocalContrast(benchmark::State &s) { darktableRun(s, false); }
void BM_DarktableLocalContrastNet(benchmark::State &s) { darktableRun(s, true); }
void BM_DevelopPreview(benchmark::State &s) { previewRun(s, "Develop"); }
void BM_LucidelPreview(benchmark::State &s) { previewRun(s, "Lucidel"); }
void BM_HslPreview(benchmark::State &s) { previewRun(s, "HSLadjust"); }
void BM_DevelopFull(benchmark::State &s) { fullRun(s, "Develop"); }
void BM_LucidelFull(benchmark::State &s) { fullRun(s, "Lucidel"); }
void BM_HslFull(benchmark::State &s) { fullRun(s, "HSLadjust"); }
void BM_CopyPreview(benchmark::State &s) { copyRun(s, previewSize); }
void BM_CopyFull(benchmark::State &s) { copyRun(s, fullSize); }
void BM_GlFloor(benchmark::State &s) { kvbench::glRoundtripFloor(s, photoAt(fullSize)); }

} // namespace

// The comparisons need the median aggregate, which repetitions produce. Real time is used because
// the engine works on another thread: the CPU time of this one would miss that work and push the
// iteration count up.
BENCHMARK(BM_CopyPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_CopyFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
// Manual time takes the seconds measured inside the engine task, so the wait for the engine to
// pick the task up is not counted.
BENCHMARK(BM_GlFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_DevelopPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_LucidelPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_HslPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
// One iteration per repetition keeps the slow full-size runs to three applies, and the median is
// the middle one.
BENCHMARK(BM_DevelopFull)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_LucidelFull)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_HslFull)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_DarktableLocalContrast)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_DarktableLocalContrastNet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TImprocServer *server = TImprocServer::instance();
    if (!waitFor([server] { return server->isRunning(); }, 20000)) {
        std::fprintf(stderr, "tone effects bench: the engine did not start (no OpenGL?)\n");
        return 1;
    }
    // The work figures, 0.96 and 24, would matter only for rate units. With "ms" runAndCompare()
    // prints the plain times and does not read them.
    const double mpPreview = previewSize.area() / 1e6, mpFull = fullSize.area() / 1e6;
    // Each ratio is our time over the reference, so 150 ms against a 50 ms floor prints 3.000.
    // Rows whose benchmark was filtered out or ended in an error have no median and are skipped,
    // as the darktable rows are where it is not installed.
    const int rc = kvbench::runAndCompare(
        argc, argv,
        {{"develop-preview", "BM_DevelopPreview", "copy", "BM_CopyPreview", mpPreview, "ms"},
         {"lucidel-preview", "BM_LucidelPreview", "copy", "BM_CopyPreview", mpPreview, "ms"},
         {"hsl-preview", "BM_HslPreview", "copy", "BM_CopyPreview", mpPreview, "ms"},
         {"develop-full", "BM_DevelopFull", "gl-roundtrip-floor", "BM_GlFloor", mpFull, "ms"},
         {"lucidel-full", "BM_LucidelFull", "gl-roundtrip-floor", "BM_GlFloor", mpFull, "ms"},
         {"hsl-full", "BM_HslFull", "gl-roundtrip-floor", "BM_GlFloor", mpFull, "ms"},
         {"lucidel-darktable", "BM_LucidelFull", "darktable-cli", "BM_DarktableLocalContrast", mpFull, "ms"},
         {"lucidel-darktable-net", "BM_LucidelFull", "darktable-local-contrast", "BM_DarktableLocalContrastNet", mpFull,
          "ms"}});
    // The engine is shut down here, while the application object still exists; app is destroyed
    // only when main() returns.
    server->requestExit();
    server->cleanup();
    return rc;
}
