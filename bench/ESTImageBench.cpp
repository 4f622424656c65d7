// Building an ESTImage from 24 MP RGBA and rebuilding RGBA, against a memcpy of the same bytes.
#include "BenchCompare.h"
#include "ESTImage.h"

#include <cstring>
#include <opencv2/core.hpp>

namespace {

const int W = 6000, H = 4000;

// Random pixels made once; both benchmarks fetch them before their loop, so creation is not timed.
const cv::Mat &source()
{
    static cv::Mat m = [] {
        cv::Mat s(H, W, CV_8UC4);
        cv::randu(s, 0, 256);
        return s;
    }();
    return m;
}

void BM_EstImageRoundTrip(benchmark::State &state)
{
    const cv::Mat &src = source();
    for (auto _ : state) {
        ESTImage im(src, 1, QPoint());
        cv::Mat back = im.toRGBA();
        benchmark::DoNotOptimize(back.data);
    }
}

void BM_Memcpy(benchmark::State &state)
{
    const cv::Mat &src = source();
    // Holds 6000 * 4000 * 4 = 96,000,000 bytes, allocated and zeroed before timing starts, so the
    // loop measures the copy and not page faults.
    std::vector<uchar> dst(src.total() * src.elemSize());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data, dst.size());
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat the written bytes as observed, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_EstImageRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    // The names must match the functions registered above; the size works out to 24.0 megapixels.
    return kvbench::runAndCompare(argc, argv,
                                  {{"estimage-24mp", "BM_EstImageRoundTrip", "memcpy", "BM_Memcpy", W * H / 1e6, "ms"}});
}
