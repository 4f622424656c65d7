// LocalFilter::apply on a 3000x2000 16-bit plane at 12, 16 and 28 reference levels, against one
// Gaussian-pyramid build and collapse of the same plane with OpenCV.
#include "BenchCompare.h"
#include "LocalFilter.h"

#include <opencv2/imgproc.hpp>

namespace {

// Times LocalFilter::apply against a plain OpenCV pyramid on one shared noise plane. The template
// argument K sets the reference levels and becomes part of the benchmark name that main() pairs
// with the OpenCV run. The baseline only shrinks and enlarges; it adds no detail bands back, so
// its result is a blur.
const int W = 3000, H = 2000;

const cv::Mat &plane()
{
    static cv::Mat m = [] {
        cv::Mat p(H, W, CV_16U);
        // The fixed seed gives the same plane on every run; 65536 is exclusive, so the noise spans
        // 0 to 65535.
        cv::RNG(3).fill(p, cv::RNG::UNIFORM, 0, 65536);
        cv::GaussianBlur(p, p, cv::Size(15, 15), 5.0);
        return p;
    }();
    return m;
}

template <int K>
void BM_LocalFilter(benchmark::State &state)
{
    LocalFilter f(8, 16);
    f.setRemapCurve(K, 0.2f, 8.f, 1.f, 0.005f);
    cv::Mat out;
    for (auto _ : state) {
        f.apply(plane(), out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCvPyramid(benchmark::State &state)
{
    const cv::Mat &src = plane();
    int levels = 0;
    // For 2000 rows, 2 << 9 = 1024 fits and 2 << 10 = 2048 does not, so levels is 10 and the
    // smallest image is 6x4.
    while ((2 << levels) <= std::min(W, H))
        ++levels;
    std::vector<cv::Mat> g(static_cast<size_t>(levels));
    for (auto _ : state) {
        g[0] = src;
        for (int j = 1; j < levels; ++j)
            cv::pyrDown(g[size_t(j - 1)], g[size_t(j)]);
        cv::Mat r = g[size_t(levels - 1)];
        for (int j = levels - 2; j >= 0; --j) {
            cv::Mat up;
            // The size is passed because halving rounds up: 125 rows shrink to 63, and doubling 63
            // would give 126.
            cv::pyrUp(r, up, g[size_t(j)].size());
            r = up;
        }
        benchmark::DoNotOptimize(r.data);
    }
}

} // namespace

BENCHMARK_TEMPLATE(BM_LocalFilter, 12)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LocalFilter, 16)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LocalFilter, 28)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_OpenCvPyramid)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    return kvbench::runAndCompare(argc, argv,
                                  {{"local-filter-12", "BM_LocalFilter<12>", "opencv-pyramid", "BM_OpenCvPyramid", 0, "ms"},
                                   {"local-filter-16", "BM_LocalFilter<16>", "opencv-pyramid", "BM_OpenCvPyramid", 0, "ms"},
                                   {"local-filter-28", "BM_LocalFilter<28>", "opencv-pyramid", "BM_OpenCvPyramid", 0, "ms"}});
}
