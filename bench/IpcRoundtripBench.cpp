// Exchange of a 24-megapixel 16-bit image between the host and the program, without
// processing: host -> planes (plug-in) -> working image (program) -> planes -> host. Beside memcpy,
// two floors of the same traffic: through the segment files (as the exchange moves it) and
// through fresh mappings of the segments, whose first touches a virtual machine may make dear.

#include "BenchCompare.h"

#include "FakeHost.h"
#include "IpcParamBlock.h"
#include "IpcRunNames.h"
#include "PSImageData.h"
#include "PlaneTransfer.h"
#include "PluginGlobals.h"
#include "RowBands.h"
#include "ShMemSegment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int W = 6000;
constexpr int H = 4000;

FakeHost &host()
{
    static FakeHost h = [] {
        FakeHost f(PluginMain, W, H, true);
        uint32_t s = 12345;
        for (auto &v : f.image()) {
            s = s * 1664525u + 1013904223u;
            v = static_cast<uint16_t>((s >> 8) % 32769);
        }
        return f;
    }();
    return h;
}

// Milliseconds of each step of every round trip, for the split printed after the comparison.
const char *const kSteps[] = {"segment set-up", "host -> planes", "planes -> working image",
                              "working image -> planes", "planes -> host"};
std::vector<double> g_steps[5];

double msSince(std::chrono::steady_clock::time_point &t)
{
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
}

// The names of the bench's segments: one run of this process.
const IpcRunNames &benchRun()
{
    static const IpcRunNames run = IpcRunNames::newRun();
    return run;
}

void BM_IpcRoundTrip(benchmark::State &state)
{
    FakeHost &h = host();
    int16 result = 0;
    const int32_t rowBytes = IpcParamBlock::rowBytesFor(W);
    const uint64_t planeBytes = IpcParamBlock::planeBytesFor(rowBytes, H);
    for (auto _ : state) {
        h.fillRecord();
        g.filterRecord = &h.record();
        g.result = &result;
        StopHostRects(); // a new run starts with empty rectangles
        auto t = std::chrono::steady_clock::now();
        double ms[5] = {};
        std::unique_ptr<ByteSegment> planes[3];
        for (int p = 0; p < 3; ++p)
            planes[p].reset(new ByteSegment(benchRun().plane(p), planeBytes));
        ms[0] += msSince(t);
        PlaneIo io[3];
        for (int p = 0; p < 3; ++p)
            io[p] = PlaneIo(planes[p]->data(), planes[p]->fd());
        for (int p = 0; p < 3; ++p)
            ReadPlaneRows(p, io[p], rowBytes);
        ms[1] += msSince(t);
        {
            std::unique_ptr<ByteSegment> opened[3];
            for (int p = 0; p < 3; ++p)
                opened[p].reset(new ByteSegment(benchRun().plane(p), 0));
            ms[0] += msSince(t);
            PlaneIo seen[3];
            for (int p = 0; p < 3; ++p)
                seen[p] = PlaneIo(opened[p]->data(), opened[p]->fd());
            cv::Mat rgba;
            planesToRgba8(W, H, seen[0], seen[1], seen[2], rowBytes, 2, nullptr, 0, rgba);
            ms[2] += msSince(t);
            rgba8ToPlanes(W, H, seen[0], seen[1], seen[2], rowBytes, 2, nullptr, 0, rgba);
            ms[3] += msSince(t);
        }
        WritePlanes(io[0], io[1], io[2], rowBytes);
        h.call(-1); // the host takes the last plane
        ms[4] += msSince(t);
        for (int i = 0; i < 5; ++i)
            g_steps[i].push_back(ms[i]);
        benchmark::DoNotOptimize(h.image().data());
    }
    g.filterRecord = nullptr;
    g.result = nullptr;
}

// The same traffic through the shared pages with no conversion: the plug-in creates and writes the
// three planes, the program maps them, reads them and writes them back, the plug-in reads them.
void BM_SharedPagesFloor(benchmark::State &state)
{
    const int32_t rowBytes = IpcParamBlock::rowBytesFor(W);
    const uint64_t planeBytes = IpcParamBlock::planeBytesFor(rowBytes, H);
    for (auto _ : state) {
        std::unique_ptr<ByteSegment> planes[3];
        uint64_t sum = 0;
        for (int p = 0; p < 3; ++p) {
            planes[p].reset(new ByteSegment(benchRun().plane(p), planeBytes));
            std::memset(planes[p]->data(), p + 1, planeBytes);
        }
        {
            std::unique_ptr<ByteSegment> opened[3];
            for (int p = 0; p < 3; ++p) {
                opened[p].reset(new ByteSegment(benchRun().plane(p), 0));
                const uint64_t *v = reinterpret_cast<const uint64_t *>(opened[p]->data());
                for (uint64_t i = 0; i < planeBytes / 8; ++i)
                    sum += v[i];
                std::memset(opened[p]->data(), p + 2, planeBytes);
            }
        }
        for (int p = 0; p < 3; ++p) {
            const uint64_t *v = reinterpret_cast<const uint64_t *>(planes[p]->data());
            for (uint64_t i = 0; i < planeBytes / 8; ++i)
                sum += v[i];
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same traffic through the segment files, as the exchange moves it: the plug-in creates the
// planes and writes them in bands, the program reads and writes them back in parallel bands, the
// plug-in reads them; no conversion, no host.
void BM_SegmentFileFloor(benchmark::State &state)
{
    const int32_t rowBytes = IpcParamBlock::rowBytesFor(W);
    const uint64_t planeBytes = IpcParamBlock::planeBytesFor(rowBytes, H);
    const size_t band = size_t(rowBytes) * std::max(1, (256 << 10) / rowBytes);
    const uint64_t rowsBytes = uint64_t(rowBytes) * H;
    std::vector<uint8_t> buf(band, 1);
    auto each = [&](uint64_t from, uint64_t to, auto &&fn) {
        for (uint64_t o = from; o < to; o += band)
            fn(o, size_t(std::min<uint64_t>(band, to - o)));
    };
    for (auto _ : state) {
        std::unique_ptr<ByteSegment> planes[3];
        for (int p = 0; p < 3; ++p) {
            planes[p].reset(new ByteSegment(benchRun().plane(p), planeBytes));
            const PlaneIo io(planes[p]->data(), planes[p]->fd());
            each(0, rowsBytes, [&](uint64_t o, size_t n) { io.write(o, buf.data(), n); });
        }
        {
            std::unique_ptr<ByteSegment> opened[3];
            PlaneIo io[3];
            for (int p = 0; p < 3; ++p) {
                opened[p].reset(new ByteSegment(benchRun().plane(p), 0));
                io[p] = PlaneIo(opened[p]->data(), opened[p]->fd());
            }
            for (bool out : {false, true})
                forRowBands(H, [&](int y0, int y1) {
                    std::vector<uint8_t> mine(band);
                    for (int p = 0; p < 3; ++p)
                        each(uint64_t(y0) * rowBytes, uint64_t(y1) * rowBytes, [&](uint64_t o, size_t n) {
                            if (out)
                                io[p].write(o, mine.data(), n);
                            else
                                io[p].read(o, mine.data(), n);
                        });
                });
        }
        for (int p = 0; p < 3; ++p) {
            const PlaneIo io(planes[p]->data(), planes[p]->fd());
            each(0, rowsBytes, [&](uint64_t o, size_t n) { io.read(o, buf.data(), n); });
        }
        benchmark::DoNotOptimize(buf.data());
    }
}

void BM_Memcpy(benchmark::State &state)
{
    const std::vector<uint16_t> &src = host().image();
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_IpcRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_SegmentFileFloor)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_SharedPagesFloor)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    const int rc = kvbench::runAndCompare(argc, argv,
                                          {{"ipc-roundtrip-24mp", "BM_IpcRoundTrip", "memcpy", "BM_Memcpy", 1, "ms"},
                                           {"ipc-roundtrip-24mp-files", "BM_IpcRoundTrip", "segment-file-floor",
                                            "BM_SegmentFileFloor", 1, "ms"},
                                           {"segment-file-floor", "BM_SegmentFileFloor", "memcpy", "BM_Memcpy", 1,
                                            "ms"},
                                           {"shared-pages-floor", "BM_SharedPagesFloor", "memcpy", "BM_Memcpy", 1,
                                            "ms"}});
    std::printf("ipc-roundtrip-24mp split (median ms):");
    for (int i = 0; i < 5; ++i) {
        std::vector<double> &v = g_steps[i];
        if (v.empty())
            continue;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        std::printf("%s %s %.1f", i ? "," : "", kSteps[i], v[v.size() / 2]);
    }
    std::printf("\n");
    return rc;
}
