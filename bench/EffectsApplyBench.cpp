// One 24-megapixel apply of the crop, Simple, simplification and border effects, each against
// the closest plain OpenCV operation on the same image (a warpAffine for the crop, a copy for
// the others). GL effects run on the engine thread and are timed there.
#include "BenchCompare.h"
#include "CropRotateResize.h"
#include "EngineTask.h"
#include "GLFloor.h"
#include "KVBorder.h"
#include "KVBorderDev.h"
#include "Simple.h"
#include "TImprocServer.h"
#include "TImProc.h"
#include "TPlainar.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>

namespace {

const int W = 6000, H = 4000;

// A synthetic photo: smooth shapes from 750x500 noise enlarged eightfold, mixed 80 to 20 with
// hard-edged 8x8 blocks, so it has both soft gradients and sharp detail.
const cv::Mat &sourceRGBA()
{
    static const cv::Mat m = [] {
        cv::Mat small(H / 8, W / 8, CV_8UC4), s;
        cv::randu(small, 0, 256);
        cv::resize(small, s, cv::Size(W, H), 0, 0, cv::INTER_CUBIC);
        cv::Mat alpha(H, W, CV_8UC1, cv::Scalar(255));
        // Refilling small is harmless to s, which already has its own enlarged pixels.
        cv::randu(small, 0, 256);
        cv::Mat detail;
        cv::resize(small, detail, cv::Size(W, H), 0, 0, cv::INTER_NEAREST);
        cv::addWeighted(s, 0.8, detail, 0.2, 0, s);
        // The noise and the mixing also reached the fourth channel, so it is overwritten with 255
        // to make the image opaque.
        cv::insertChannel(alpha, s, 3);
        return s;
    }();
    return m;
}

const ESTImage &source()
{
    static const ESTImage im(sourceRGBA(), 1, QPoint());
    return im;
}

// The angle is a fraction of 180 degrees: -9 / 180 = -0.05.
const float kRotate = -9.0f / 180.0f; // 9 degrees

void BM_Crop(benchmark::State &state)
{
    CropRotateResize effect;
    // The processor is called directly on this thread, without the engine, so a unique_ptr can own
    // it.
    std::unique_ptr<TImProc> proc(effect.createProc());
    QVariantMap params = effect.defaultParams();
    params.insert("cropSize", QSize(5000, 3400));
    params.insert("rotate", kRotate);
    for (auto _ : state) {
        // Crop takes its image as the first argument, the full input; the other two stay empty.
        ESTImage out = proc->updateOutput(source(), ESTImage(), ESTImage(), params);
        benchmark::DoNotOptimize(out.fullY().data);
    }
}

void BM_WarpAffine(benchmark::State &state)
{
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(W * 0.5f, H * 0.5f), 9.0, 1.0);
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(sourceRGBA(), out, m, sourceRGBA().size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Copy(benchmark::State &state)
{
    // Kept outside the loop: copyTo allocates it once and later iterations reuse the buffer.
    cv::Mat out;
    for (auto _ : state) {
        sourceRGBA().copyTo(out);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
}

void BM_Plainar(benchmark::State &state)
{
    TPlainar effect;
    std::unique_ptr<TImProc> proc(effect.createProc());
    QVariantMap params = effect.defaultParams();
    params.insert("plainar", 0.3);
    params.insert("sharpenRadius", 0.1);
    for (auto _ : state) {
        // Here the image goes in as the second argument, the input, while the full input stays
        // empty.
        ESTImage out = proc->updateOutput(ESTImage(), source(), ESTImage(), params);
        benchmark::DoNotOptimize(out.fullY().data);
    }
}

// A new input on the engine thread: preparation and update, timed there.
template <class Effect>
void glApply(benchmark::State &state, const QVariantMap &changes, bool fullInput)
{
    // The effect object lives on the calling thread, but its processor is created, used and
    // deleted in engine jobs, because GL resources belong to the context of the thread that made
    // them.
    Effect effect;
    TImProc *proc = nullptr;
    runOnEngine([&] { proc = effect.createProc(); });
    QVariantMap params = effect.defaultParams();
    // Inserting over the defaults replaces only the named parameters, so a caller lists just what
    // differs.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        params.insert(it.key(), it.value());
    for (auto _ : state) {
        // Filled in by the job through a reference and read after it. Starting the clock inside
        // the job leaves the queueing and the thread switch out of the figure.
        double seconds = 0;
        runOnEngine([&] {
            QElapsedTimer t;
            t.start();
            // Preparation is repeated in each iteration, so the time is that of a new image and
            // not of a parameter change on a prepared one.
            if (fullInput)
                proc->procFullInput(source());
            else
                proc->procInputs(source(), ESTImage());
            ESTImage out = proc->updateOutput(source(), source(), ESTImage(), params);
            benchmark::DoNotOptimize(out.fullY().data);
            seconds = t.nsecsElapsed() * 1e-9;
        });
        // Takes effect through UseManualTime in the registration; without it the benchmark would
        // report its own clock.
        state.SetIterationTime(seconds);
    }
    runOnEngine([&] { delete proc; });
}

void BM_Simple(benchmark::State &state)
{
    glApply<Simple>(state, {{"brightness", 0.2}}, true);
}

void BM_Border(benchmark::State &state)
{
    glApply<KVBorder>(state, {{"borderType", 5}, {"borderTexture", 1}, {"borderSize", 0.3}}, false);
}

// The baseline for the GL effects: comparing them with it, not with a plain copy, separates the
// effect's own cost from that of the GL round trip.
void BM_GlFloor(benchmark::State &state)
{
    kvbench::glRoundtripFloor(state, sourceRGBA());
}

void BM_BorderDev(benchmark::State &state)
{
    glApply<KVBorderDev>(state, {{"borderType", 5}, {"borderTexture", 1}, {"border7", 0.2}, {"border8", 0.2}}, false);
}

} // namespace

BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_WarpAffine)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
// The iteration count is fixed here and for the GL runs, so the library does not repeat these
// applies until its minimum time is reached.
BENCHMARK(BM_Plainar)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_GlFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_Simple)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_Border)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_BorderDev)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    qRegisterMetaType<ESTImage>();
    QCoreApplication::setOrganizationName("kvauralo-bench");
    // Redirects the user settings to a temporary directory, so the run neither reads nor changes
    // real ones. It must precede the first QSettings use, and the directory is removed when main
    // returns.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings().setValue("borderTextureRoot", KV_BORDER_TEX_ROOT);
    const double mp = W * H / 1e6;
    // Each row names a benchmark and its reference as registered above. BM_GlFloor stands on both
    // sides: measured against the copy, and the reference for the three GL effects.
    const int rc = kvbench::runAndCompare(argc, argv,
                                          {{"crop-full", "BM_Crop", "warpAffine", "BM_WarpAffine", mp, "ms"},
                                           {"gl-roundtrip-floor", "BM_GlFloor", "copy", "BM_Copy", mp, "ms"},
                                           {"simple-full", "BM_Simple", "gl-roundtrip-floor", "BM_GlFloor", mp, "ms"},
                                           {"plainar-full", "BM_Plainar", "copy", "BM_Copy", mp, "ms"},
                                           {"border-full", "BM_Border", "gl-roundtrip-floor", "BM_GlFloor", mp, "ms"},
                                           {"borderdev-full", "BM_BorderDev", "gl-roundtrip-floor", "BM_GlFloor", mp, "ms"}});
    // A run may have used no GL benchmark, so the engine is stopped only if it exists. The result
    // is kept in rc until the shutdown is done.
    if (TImprocServer *server = TImprocServer::instanceIfExists()) {
        server->requestExit();
        server->cleanup();
    }
    return rc;
}
