// Guided filter at decimation 1, 2 and 4 against OpenCV contrib's guidedFilter on a 3000x2000 float plane.
#include "BenchCompare.h"
#include "TGFilter.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <cstdio>

namespace {

// Accuracy comes first: main prints how far decimation 1 is from OpenCV inside the borders, and
// how far 2 and 4 are from decimation 1. Then both implementations are timed on the same planes, 0
// as guide and 1 as input. TGFilter works in two steps, gFc1_estimatePrecomp on the guide and then
// gFc1_applyUp on a copy of the input, which it turns into the result.
const int W = 3000, H = 2000, R = 8;
const float kEps = 0.01f;

// The argument is both the cache index and the base of the random seed, so it must be 0 or 1.
// Fixed seeds make the planes the same in each run.
const cv::Mat &plane(int seed)
{
    static cv::Mat m[2];
    cv::Mat &p = m[seed];
    if (p.empty()) {
        p.create(H, W, CV_32F);
        cv::RNG(unsigned(seed + 1)).fill(p, cv::RNG::UNIFORM, 0.f, 1.f);
        cv::GaussianBlur(p, p, cv::Size(9, 9), 3.0);
    }
    return p;
}

cv::Mat ours(int dec)
{
    TGFilter f;
    f.gFc1_estimatePrecomp(plane(0), dec, R, kEps, true);
    // The clone keeps the cached plane intact, since q is overwritten with the result.
    cv::Mat q = plane(1).clone();
    f.gFc1_applyUp(plane(0), q);
    return q;
}

template <int dec>
void BM_TGFilter(benchmark::State &state)
{
    const cv::Mat &G = plane(0), &P = plane(1);
    TGFilter f;
    cv::Mat q(P.size(), CV_32F);
    for (auto _ : state) {
        // The estimate and the copy are timed too, because guidedFilter also starts from the bare
        // guide and input on each call.
        f.gFc1_estimatePrecomp(G, dec, R, kEps, true);
        P.copyTo(q);
        f.gFc1_applyUp(G, q);
        benchmark::DoNotOptimize(q.data);
    }
}

void BM_ContribGuided(benchmark::State &state)
{
    const cv::Mat &G = plane(0), &P = plane(1);
    cv::Mat q;
    for (auto _ : state) {
        cv::ximgproc::guidedFilter(G, P, q, R, kEps, CV_32F);
        benchmark::DoNotOptimize(q.data);
    }
}

} // namespace

BENCHMARK_TEMPLATE(BM_TGFilter, 1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_TEMPLATE(BM_TGFilter, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_TEMPLATE(BM_TGFilter, 4)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ContribGuided)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    const cv::Mat full = ours(1);
    cv::Mat ref;
    cv::ximgproc::guidedFilter(plane(0), plane(1), ref, R, kEps, CV_32F);
    // The guided filter averages twice with radius R, so border handling can reach 2 * R = 16
    // pixels inwards. Cutting that off each side leaves 2968 x 1968.
    const cv::Rect interior(2 * R, 2 * R, W - 4 * R, H - 4 * R);
    std::printf("guided-filter-dec1 interior max |ours - opencv-contrib|: %.2e\n",
                cv::norm(full(interior), ref(interior), cv::NORM_INF));
    for (int dec : {2, 4}) {
        const cv::Mat d = ours(dec);
        // NORM_L1 sums the absolute differences, so dividing by the 6,000,000 pixels gives the
        // mean. Borders are included here.
        std::printf("guided-filter-dec%d error against dec1: max %.4f, mean %.5f\n", dec, cv::norm(d, full, cv::NORM_INF),
                    cv::norm(d, full, cv::NORM_L1) / double(d.total()));
    }
    return kvbench::runAndCompare(argc, argv,
                                  {{"guided-filter-dec1", "BM_TGFilter<1>", "opencv-contrib", "BM_ContribGuided", 0, "ms"},
                                   {"guided-filter-dec2", "BM_TGFilter<2>", "opencv-contrib", "BM_ContribGuided", 0, "ms"},
                                   {"guided-filter-dec4", "BM_TGFilter<4>", "opencv-contrib", "BM_ContribGuided", 0, "ms"}});
}
