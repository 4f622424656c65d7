// Time from proc() to proced through the engine (queue, polling worker, signals back) for a
// region cut of a 24 MP photo and for a preview blend, against the same work done directly
// with OpenCV on the calling thread.
#include "BenchCompare.h"
#include "Blend.h"
#include "Blender.h"
#include "EngineTask.h"
#include "Simple.h"
#include "TImProc.h"
#include "TImprocServer.h"
#include "ZelRoiImage.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <opencv2/imgproc.hpp>

namespace {

const int W = 6000, H = 4000, PW = 1200, PH = 800;

cv::Mat noise(int h, int w)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::randu(m, 0, 256);
    return m;
}

const ESTImage &bigPhoto()
{
    static ESTImage im(noise(H, W), 1, QPoint());
    return im;
}

bool waitRunning()
{
    QElapsedTimer t;
    t.start();
    while (!TImprocServer::instance()->isRunning() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return TImprocServer::instance()->isRunning();
}

// One request with a real event loop until its proced arrives.
void procAndWait(Zeleffect &e)
{
    QEventLoop loop;
    auto c = QObject::connect(&e, &Zeleffect::proced, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    e.proc(QStringLiteral("bench"));
    loop.exec();
    QObject::disconnect(c);
}

void BM_EngineRoi(benchmark::State &state)
{
    if (!waitRunning()) {
        state.SkipWithError("engine not running");
        return;
    }
    ZelRoiImage roi;
    roi.setFullInput(bigPhoto());
    roi.setValue("dec", 4);
    roi.setValue("size", QSize(W / 4, H / 4));
    int i = 0;
    for (auto _ : state) {
        // Alternate the offset so that every request is computed.
        roi.setValue("offset", QPoint((i++ % 2) * 2, 0));
        procAndWait(roi);
    }
}

void BM_DirectRoi(benchmark::State &state)
{
    const ESTImage &im = bigPhoto();
    for (auto _ : state) {
        cv::Mat y, c;
        cv::resize(im.fullY(), y, cv::Size(W / 4, H / 4), 0, 0, cv::INTER_AREA);
        cv::resize(im.halfRGBA(), c, cv::Size(W / 8, H / 8), 0, 0, cv::INTER_AREA);
        ESTImage out(c, y, 4, QPoint());
        benchmark::DoNotOptimize(out.uid());
    }
}

void BM_EngineBlend(benchmark::State &state)
{
    if (!waitRunning()) {
        state.SkipWithError("engine not running");
        return;
    }
    Blend blend;
    blend.setInput(ESTImage(noise(PH, PW), 1, QPoint()));
    blend.setInput1(ESTImage(noise(PH, PW), 1, QPoint()));
    blend.setValue("blendMode", "Overlay");
    int i = 0;
    for (auto _ : state) {
        blend.setValue("opacity", (i++ % 2) ? 0.8f : 0.6f);
        procAndWait(blend);
    }
}

void BM_DirectBlend(benchmark::State &state)
{
    const ESTImage top(noise(PH, PW), 1, QPoint()), base(noise(PH, PW), 1, QPoint());
    int i = 0;
    for (auto _ : state) {
        cv::Mat out;
        Blender::proc(out, top.toRGBA(), base.toRGBA(), Blender::Overlay, (i++ % 2) ? 0.8f : 0.6f, cv::Mat(), false);
        ESTImage im(out, 1, QPoint());
        benchmark::DoNotOptimize(im.uid());
    }
}

// A Simple preview request queued after 2 s without work: from proc() to the result on the GUI thread.
void BM_IdleRequest(benchmark::State &state)
{
    if (!waitRunning()) {
        state.SkipWithError("engine not running");
        return;
    }
    Simple simple;
    simple.setFullInput(ESTImage(noise(PH, PW), 1, QPoint()));
    simple.setInput(ESTImage(noise(PH, PW), 1, QPoint()));
    procAndWait(simple); // prepares the input once
    int i = 0;
    for (auto _ : state) {
        QThread::msleep(2000);
        simple.setValue("brightness", (i++ % 2) ? 0.2 : 0.1);
        QElapsedTimer t;
        t.start();
        procAndWait(simple);
        state.SetIterationTime(t.nsecsElapsed() * 1e-9);
    }
}

// The same request's processor work called directly on the engine thread; with idleMs, after
// the same idle spell as the request (caches and the GL driver's threads as cold).
void directSimple(benchmark::State &state, unsigned long idleMs)
{
    Simple simple;
    const ESTImage full(noise(PH, PW), 1, QPoint()), in(noise(PH, PW), 1, QPoint());
    TImProc *proc = nullptr;
    runOnEngine([&] {
        proc = simple.createProc();
        proc->procFullInput(full);
    });
    QVariantMap params = simple.defaultParams();
    int i = 0;
    for (auto _ : state) {
        params["brightness"] = (i++ % 2) ? 0.2 : 0.1;
        if (idleMs)
            QThread::msleep(idleMs);
        double seconds = 0;
        runOnEngine([&] {
            QElapsedTimer t;
            t.start();
            ESTImage out = proc->updateOutput(full, in, ESTImage(), params);
            benchmark::DoNotOptimize(out.uid());
            seconds = t.nsecsElapsed() * 1e-9;
        });
        state.SetIterationTime(seconds);
    }
    runOnEngine([&] { delete proc; });
}

void BM_DirectSimple(benchmark::State &state)
{
    directSimple(state, 0);
}

void BM_DirectSimpleAfterIdle(benchmark::State &state)
{
    directSimple(state, 2000);
}

} // namespace

// One request per idle spell, seven spells: the median is not moved by one slow wake of the machine.
BENCHMARK(BM_IdleRequest)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_DirectSimple)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_DirectSimpleAfterIdle)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_EngineRoi)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_DirectRoi)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_EngineBlend)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_DirectBlend)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TImprocServer::instance();
    const int rc = kvbench::runAndCompare(
        argc, argv,
        {{"idle-request-latency", "BM_IdleRequest", "direct-call", "BM_DirectSimple", 1, "ms"},
         {"idle-request-latency-both-idle", "BM_IdleRequest", "direct-call-after-idle", "BM_DirectSimpleAfterIdle", 1,
          "ms"},
         {"roi-24mp-dec4", "BM_EngineRoi", "opencv-direct", "BM_DirectRoi", 1, "ms"},
         {"blend-preview", "BM_EngineBlend", "blender-direct", "BM_DirectBlend", 1, "ms"}});
    TImprocServer::instance()->requestExit();
    TImprocServer::instance()->cleanup();
    return rc;
}
