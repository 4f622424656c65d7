// The painterly effect against the flow effect, both applied at full size (6000 x 4000) through
// the engine, from proc() to the result. --out FILE.png writes the painting.
#include "BenchCompare.h"
#include "EngineBenchSession.h"
#include "Expressive.h"
#include "RoraVuv.h"
#include "TImprocServer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <cstdio>
#include <functional>
#include <opencv2/imgproc.hpp>

namespace {

ESTImage g_full;

// One effect on the full image; each request moves one key so that the whole render runs again.
template <typename Effect> class Runner
{
public:
    Runner(QVariantMap params, const char *flipKey) : m_params(std::move(params)), m_flip(flipKey)
    {
        m_effect.setFullInput(g_full);
        m_effect.setInput(g_full);
    }
    ESTImage request()
    {
        QVariantMap p = m_params;
        p[m_flip] = p.value(m_flip).toDouble() + (m_odd ? 0.02 : 0.0);
        m_odd = !m_odd;
        m_effect.setParams(p);
        return benchProc(m_effect);
    }

private:
    Effect m_effect;
    QVariantMap m_params;
    const char *m_flip;
    bool m_odd = false;
};

QVariantMap flowLook()
{
    QVariantMap p = RoraVuv::defaultTable();
    p["sharpness"] = 0.6;
    p["radius"] = 0.5;
    p["scarify"] = 0.5;
    p["postsharpness"] = 0.3;
    p["smudgesize"] = 0.2;
    return p;
}

void BM_Expressive(benchmark::State &state)
{
    Runner<Expressive> r(Expressive::defaultTable(), "stroke.color.jitter");
    r.request(); // the working plane and flow field are made once per image
    for (auto _ : state)
        benchmark::DoNotOptimize(r.request().uid());
}

void BM_RoraVuv(benchmark::State &state)
{
    Runner<RoraVuv> r(flowLook(), "sharpness");
    r.request();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.request().uid());
}

} // namespace

int main(int argc, char **argv)
{
    EngineBenchSession session(argc, argv);
    const QString &out = session.out();
    if (!session.started()) {
        std::fprintf(stderr, "expressive bench: the engine did not start\n");
        return 1;
    }
    const cv::Mat full = benchPhoto(cv::Size(6000, 4000));
    g_full = ESTImage(full, 1, QPoint());

    if (!out.isEmpty()) {
        Runner<Expressive> r(Expressive::defaultTable(), "stroke.color.jitter");
        const ESTImage painted = r.request();
        const bool ok = painted.toQImage().save(out);
        std::printf("wrote %s (%dx%d): %s\n", qPrintable(out), painted.size().width(), painted.size().height(),
                    ok ? "ok" : "failed");
    }
    benchmark::RegisterBenchmark("BM_Expressive", BM_Expressive)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
    benchmark::RegisterBenchmark("BM_RoraVuv", BM_RoraVuv)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
    const int rc = kvbench::runAndCompare(
        session.benchArgc(), session.benchArgv(), {{"expressive-full-24mp", "BM_Expressive", "RoraVuv full", "BM_RoraVuv", 0, "ms"}});
    return rc;
}
