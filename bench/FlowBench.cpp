// RoraVuv through the engine, from proc() to proced: a 1200x800 preview and a 24-megapixel apply,
// each against the same number of copy-shader passes at the working size (through the same queue).
// --out FILE.png writes the full-size render of the flow-line look.
#include "BenchCompare.h"
#include "EngineBenchSession.h"
#include "ESFbo.h"
#include "FlowProcDev.h"
#include "GLProg.h"
#include "RoraVuv.h"
#include "TImprocServer.h"
#include "ZelCmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLFunctions>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <thread>

namespace {

// Measures what a RoraVuv render costs beyond its bare shader passes. For each row of g_cases,
// BM_Flow drives a FlowRunner, which alters one parameter per request and waits for the result,
// and then stores the pass count in the row; BM_Copy queues that many plain copies at the row's
// working size. The count travels through g_cases, so a row's flow benchmark has to run before its
// copy benchmark. Step profiles are taken last, after the timed comparison.
const int FullW = 6000, FullH = 4000, PrevW = 1200, PrevH = 800;

struct Scene
{
    ESTImage full;
    ESTImage preview;
};
// Points at a local of main() and must be set before a FlowRunner is built, as the constructor
// dereferences it.
Scene *g_scene = nullptr;

Scene loadScene()
{
    const cv::Mat full = benchPhoto(cv::Size(FullW, FullH));
    cv::Mat prev;
    // Area averaging by 5 each way: a preview pixel is the mean of a 5x5 block of the full image.
    cv::resize(full, prev, cv::Size(PrevW, PrevH), 0, 0, cv::INTER_AREA);
    // The second argument is 1 for the full image and 6000 / 1200 = 5 for the preview. It is an
    // integer division, so PrevW should divide FullW evenly.
    return {ESTImage(full, 1, QPoint()), ESTImage(prev, FullW / PrevW, QPoint())};
}

QVariantMap defaultsComputed()
{
    // Every value at its default; the extra key only keeps the identity shortcut from answering.
    QVariantMap p = RoraVuv::defaultTable();
    // With a null flip key, request() overwrites this value with m_flip, so the requests carry
    // false, true, false and so on.
    p["runningMode"] = false;
    return p;
}

QVariantMap lookParams()
{
    QVariantMap p = RoraVuv::defaultTable();
    p["sharpness"] = 0.6;
    p["linewidth"] = 0.1;
    p["threshold"] = 0.2;
    p["colorization"] = 0.4;
    p["saturation"] = 0.2;
    p["contrast"] = 0.1;
    p["basesharpness"] = 0.3;
    p["radius"] = 0.5;
    p["diffusion"] = 0.15;
    p["scarify"] = 0.5;
    p["sharpness1"] = 0.3;
    p["radius1"] = 0.2;
    p["postsharpness"] = 0.3;
    p["smudgesize"] = 0.2;
    p["vignette.size"] = 0.2;
    p["vignette.strength"] = 0.1;
    return p;
}

// One effect; each request flips one stage-1 key so that the whole pipeline runs every time.
class FlowRunner
{
public:
    explicit FlowRunner(bool fullSize)
    {
        m_effect.setFullInput(g_scene->full);
        // The full image is handed over in both modes; only the working input differs.
        m_effect.setInput(fullSize ? g_scene->full : g_scene->preview);
    }
    ESTImage request(QVariantMap params, const char *flipKey)
    {
        // With sharpness at 0.6 the requests carry 0.6, 0.61, 0.6 and so on; params is a copy, so
        // the offsets do not add up.
        if (flipKey)
            params[flipKey] = params.value(flipKey).toDouble() + (m_flip ? 0.01 : 0.0);
        else
            params["runningMode"] = m_flip;
        m_flip = !m_flip;
        m_effect.setParams(params);
        return benchProc(m_effect);
    }

private:
    RoraVuv m_effect;
    bool m_flip = false;
};

// N copy passes ping-ponged between two targets of one size, through the engine queue.
class CopyPasses : public ZelCmd
{
public:
    CopyPasses(QSize size, int passes, std::atomic<bool> *done)
        : ZelCmd(nullptr, QStringLiteral("==bench=="), ProcParam), m_size(size), m_passes(passes), m_done(done)
    {
    }
    bool supersedes(const ZelCmd *) const override { return false; }
    void exec() override
    {
        // Made in the first exec(), where the engine runs its commands, then kept for later ones
        // and not deleted.
        static GLProg *prog = new GLProg(nullptr);
        ESFbo a(m_size.width(), m_size.height(), 1), b(m_size.width(), m_size.height(), 1);
        for (int i = 0; i < m_passes; ++i) {
            // Even passes call proc(a, b) and odd ones proc(b, a), so the two targets swap roles
            // each time.
            prog->proc(i % 2 ? b : a, i % 2 ? a : b);
            // Waits for the GPU after each pass; without it, drawing could still be under way when
            // done is set and the timing stops.
            TImprocServer::glFunctions()->glFinish();
        }
        // Has to be the last use of the flag: once it reads true, BM_Copy may leave the iteration
        // that owns it. The two targets are released after this, on return.
        m_done->store(true);
    }

private:
    QSize m_size;
    int m_passes;
    std::atomic<bool> *m_done;
};

struct Case
{
    const char *name;
    bool fullSize;
    bool look;
    QSize workSize;
    // Written by BM_Flow and read by BM_Copy, hence the rows are not const. At 0 a copy command
    // makes its targets but draws nothing.
    int passes = 0;
};
Case g_cases[] = {
    {"preview", false, false, QSize(PrevW, PrevH)},
    {"full", true, false, QSize(FullW / 2, FullH / 2)},
    {"preview-look", false, true, QSize(PrevW, PrevH)},
    {"full-look", true, true, QSize(FullW / 2, FullH / 2)},
};

void BM_Flow(benchmark::State &state, Case *c)
{
    FlowRunner runner(c->fullSize);
    const QVariantMap params = c->look ? lookParams() : defaultsComputed();
    const char *flip = c->look ? "sharpness" : nullptr;
    runner.request(params, flip); // programs, targets and tables made outside the timing
    for (auto _ : state) {
        ESTImage out = runner.request(params, flip);
        benchmark::DoNotOptimize(out.uid());
    }
    c->passes = FlowProcDev::lastPassCount();
    state.counters["passes"] = c->passes;
}

void BM_Copy(benchmark::State &state, Case *c)
{
    for (auto _ : state) {
        std::atomic<bool> done{false};
        TImprocServer::instance()->addCmd(new CopyPasses(c->workSize, c->passes, &done));
        benchWaitFor([&] { return done.load(); });
    }
    state.counters["passes"] = c->passes;
}

void printProfile(Case &c)
{
    FlowProcDev::setProfiling(true);
    FlowRunner runner(c.fullSize);
    const QVariantMap params = c.look ? lookParams() : defaultsComputed();
    runner.request(params, c.look ? "sharpness" : nullptr);
    // The first request takes the one-time set-up, so that the profile read below describes a
    // warmed-up render.
    runner.request(params, c.look ? "sharpness" : nullptr);
    FlowProcDev::setProfiling(false);
    double total = 0;
    std::printf("profile flow-%s (ms, each step finished on the GPU):", c.name);
    for (const auto &step : FlowProcDev::lastProfile()) {
        std::printf(" %s %.1f;", qPrintable(step.first), step.second);
        total += step.second;
    }
    std::printf(" total %.1f\n", total);
}

} // namespace

int main(int argc, char **argv)
{
    EngineBenchSession session(argc, argv);
    const QString &out = session.out();

    if (!session.started()) {
        std::fprintf(stderr, "flow bench: the engine did not start\n");
        return 1;
    }
    // Declared after session, so the images are destroyed before the session is.
    Scene scene = loadScene();
    g_scene = &scene;
    // Reports the setting, not the driver in use: LP_NUM_THREADS=4 prints 4, and unset prints the
    // hardware thread count.
    const QByteArray lp = qgetenv("LP_NUM_THREADS");
    std::printf("llvmpipe threads: %d\n", lp.isEmpty() ? int(std::thread::hardware_concurrency()) : lp.toInt());

    if (!out.isEmpty()) {
        FlowRunner runner(true);
        // With no flip key the look keeps its exact values, sharpness 0.6 included.
        const ESTImage img = runner.request(lookParams(), nullptr);
        const bool ok = img.toQImage().save(out);
        std::printf("wrote %s (%dx%d): %s\n", qPrintable(out), img.size().width(), img.size().height(),
                    ok ? "ok" : "failed");
    }

    // Taken by reference because the benchmarks keep &c and run later, inside runAndCompare().
    for (Case &c : g_cases) {
        benchmark::RegisterBenchmark((std::string("BM_Flow_") + c.name).c_str(), BM_Flow, &c)
            ->Unit(benchmark::kMillisecond)->Iterations(c.fullSize ? 3 : 8)->Repetitions(3)
            ->ReportAggregatesOnly(true)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Copy_") + c.name).c_str(), BM_Copy, &c)
            ->Unit(benchmark::kMillisecond)->Iterations(c.fullSize ? 3 : 8)->Repetitions(3)
            ->ReportAggregatesOnly(true)->UseRealTime();
    }
    std::vector<kvbench::Comparison> cmp;
    for (const Case &c : g_cases)
        cmp.push_back({std::string("flow-") + c.name, std::string("BM_Flow_") + c.name, "copy-passes",
                       std::string("BM_Copy_") + c.name, 0, "ms"});
    const int rc = kvbench::runAndCompare(session.benchArgc(), session.benchArgv(), cmp);
    for (Case &c : g_cases)
        printProfile(c);
    return rc;
}
