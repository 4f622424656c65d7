// Area opening of a 3000x2000 plane (4-connectivity) against ITK's AreaOpeningImageFilter.
#include "AreaOpening.h"
#include "BenchCompare.h"

#include <itkAreaOpeningImageFilter.h>
#include <itkImage.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// K is the area threshold given to both implementations, so they do the same job.
const int W = 3000, H = 2000, K = 50;
using Image = itk::Image<unsigned char, 2>;

// Built on first use and then shared. The fixed seed makes the plane the same in each run, and the
// blur joins the noise into larger regions of similar grey.
const cv::Mat &plane()
{
    static cv::Mat m = [] {
        cv::Mat p(H, W, CV_8U);
        cv::RNG(5).fill(p, cv::RNG::UNIFORM, 0, 256);
        cv::blur(p, p, cv::Size(5, 5));
        return p;
    }();
    return m;
}

void BM_AreaOpening(benchmark::State &state)
{
    cv::Mat out;
    for (auto _ : state) {
        AreaOpening op(K);
        op.apply(plane(), out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_ItkAreaOpening(benchmark::State &state)
{
    // The input is copied into ITK's own buffer before the loop, so only filtering is timed. One
    // memcpy of 3000 * 2000 = 6,000,000 bytes is enough because the plane is stored without row
    // padding.
    const cv::Mat &p = plane();
    Image::Pointer img = Image::New();
    Image::RegionType region;
    region.SetSize({{size_t(W), size_t(H)}});
    img->SetRegions(region);
    img->Allocate();
    std::memcpy(img->GetBufferPointer(), p.data, p.total());
    auto f = itk::AreaOpeningImageFilter<Image, Image, double>::New();
    f->SetInput(img);
    f->SetLambda(K);
    f->FullyConnectedOff();
    for (auto _ : state) {
        // ITK skips an Update when nothing has changed; marking the filter modified makes it
        // compute again in each iteration.
        f->Modified();
        f->Update();
        benchmark::DoNotOptimize(f->GetOutput()->GetBufferPointer());
    }
}

} // namespace

BENCHMARK(BM_AreaOpening)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ItkAreaOpening)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    return kvbench::runAndCompare(argc, argv, {{"area-opening", "BM_AreaOpening", "itk", "BM_ItkAreaOpening", 0, "ms"}});
}
