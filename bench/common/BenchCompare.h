#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Runs the registered benchmarks with repetitions and prints
// "compare <what>: ours <v> <unit>, <ref> <v> <unit>, ratio <ours/ref>" from their medians.
namespace kvbench {

struct Comparison
{
    std::string what;     // e.g. "estimage-24mp"
    std::string ours;     // benchmark name of our side
    std::string refName;  // printed name of the reference
    std::string ref;      // benchmark name of the reference
    double work;          // units of work per iteration (e.g. megapixels)
    std::string unit;     // e.g. "MP/s"; rate = work / seconds. Use "ms" for plain times.
};

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> medianSeconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medianSeconds[r.run_name.function_name] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline int runAndCompare(int argc, char **argv, const std::vector<Comparison> &comparisons)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Comparison &c : comparisons) {
        auto o = reporter.medianSeconds.find(c.ours), r = reporter.medianSeconds.find(c.ref);
        if (o == reporter.medianSeconds.end() || r == reporter.medianSeconds.end())
            continue;
        double ov, rv;
        if (c.unit == "ms") {
            ov = o->second * 1e3;
            rv = r->second * 1e3;
        } else {
            ov = c.work / o->second;
            rv = c.work / r->second;
        }
        std::printf("compare %s: ours %.3f %s, %s %.3f %s, ratio %.3f\n", c.what.c_str(), ov, c.unit.c_str(),
                    c.refName.c_str(), rv, c.unit.c_str(), ov / rv);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

} // namespace kvbench
