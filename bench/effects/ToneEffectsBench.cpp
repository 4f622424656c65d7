// Develop, Lucidel and HSLadjust through the engine: a 1200x800 preview (parameter change on a
// prepared input) and a 24-megapixel apply (new input), against one full-frame copy at the same size.
#include "BenchCompare.h"
#include "Develop.h"
#include "ESTImage.h"
#include "HSLadjust.h"
#include "Lucidel.h"
#include "TImprocServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <functional>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {

const cv::Size previewSize(1200, 800), fullSize(6000, 4000);

// The sample photo, scaled to the requested size (RGBA).
cv::Mat photo(const cv::Size &size)
{
    QImage img(QStringLiteral(KV_SAMPLE_IMAGE));
    img = img.convertToFormat(QImage::Format_RGBA8888);
    cv::Mat src(img.height(), img.width(), CV_8UC4, img.bits(), size_t(img.bytesPerLine()));
    cv::Mat out;
    cv::resize(src, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

const cv::Mat &photoAt(const cv::Size &size)
{
    static cv::Mat preview = photo(previewSize), full = photo(fullSize);
    return size == previewSize ? preview : full;
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Sends one request through the engine and waits for its result.
bool process(Zeleffect &effect, const QString &tag)
{
    bool done = false;
    auto c = QObject::connect(&effect, &Zeleffect::proced, [&](const QString &t, const ESTImage &) {
        if (t == tag)
            done = true;
    });
    effect.proc(tag);
    const bool ok = waitFor([&] { return done; });
    QObject::disconnect(c);
    return ok;
}

struct Settings
{
    QVariantMap a, b;
};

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
    if (!process(*effect, "warm")) {
        state.SkipWithError("engine did not answer");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        effect->setParams(flip ? s.b : s.a);
        process(*effect, "preview");
    }
}

// Apply: a new full-size input (new uid, same pixels) each time, so the layers are rebuilt too.
void fullRun(benchmark::State &state, const QString &module)
{
    auto effect = make(module);
    const ESTImage base(photoAt(fullSize), 1, QPoint());
    effect->setParams(settingsOf(module).a);
    for (auto _ : state) {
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
    cv::Mat dst(src.size(), src.type());
    for (auto _ : state) {
        src.copyTo(dst);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}

void BM_DevelopPreview(benchmark::State &s) { previewRun(s, "Develop"); }
void BM_LucidelPreview(benchmark::State &s) { previewRun(s, "Lucidel"); }
void BM_HslPreview(benchmark::State &s) { previewRun(s, "HSLadjust"); }
void BM_DevelopFull(benchmark::State &s) { fullRun(s, "Develop"); }
void BM_LucidelFull(benchmark::State &s) { fullRun(s, "Lucidel"); }
void BM_HslFull(benchmark::State &s) { fullRun(s, "HSLadjust"); }
void BM_CopyPreview(benchmark::State &s) { copyRun(s, previewSize); }
void BM_CopyFull(benchmark::State &s) { copyRun(s, fullSize); }

} // namespace

BENCHMARK(BM_CopyPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_CopyFull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_DevelopPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_LucidelPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_HslPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_DevelopFull)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_LucidelFull)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_HslFull)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TImprocServer *server = TImprocServer::instance();
    if (!waitFor([server] { return server->isRunning(); }, 20000)) {
        std::fprintf(stderr, "tone effects bench: the engine did not start (no OpenGL?)\n");
        return 1;
    }
    const double mpPreview = previewSize.area() / 1e6, mpFull = fullSize.area() / 1e6;
    const int rc = kvbench::runAndCompare(
        argc, argv,
        {{"develop-preview", "BM_DevelopPreview", "copy", "BM_CopyPreview", mpPreview, "ms"},
         {"lucidel-preview", "BM_LucidelPreview", "copy", "BM_CopyPreview", mpPreview, "ms"},
         {"hsl-preview", "BM_HslPreview", "copy", "BM_CopyPreview", mpPreview, "ms"},
         {"develop-full", "BM_DevelopFull", "copy", "BM_CopyFull", mpFull, "ms"},
         {"lucidel-full", "BM_LucidelFull", "copy", "BM_CopyFull", mpFull, "ms"},
         {"hsl-full", "BM_HslFull", "copy", "BM_CopyFull", mpFull, "ms"}});
    server->requestExit();
    server->cleanup();
    return rc;
}
