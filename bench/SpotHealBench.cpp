// A 50 px wide, 400 px long healing stroke on a 6000 x 4000 photo: the effect's full-size heal
// against cv::inpaint (Telea) run on the whole image with the same stroke.
#include "BenchCompare.h"
#include "SpotHeal.h"
#include "SpotHealProc.h"

#include <QGuiApplication>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

namespace {

// Both sides fill the same horizontal stroke on one synthetic photo. The heal side records the
// stroke through SpotHeal's painting calls and gives the resulting scene to a new SpotHealProc in
// each iteration; the OpenCV side draws the stroke as a mask. Photo, scene and mask are ready
// before the timed loops begin.
const int W = 6000, H = 4000;

const ESTImage &photo()
{
    // Built on the first call and then shared by reference, so later calls inside the timed loop
    // cost next to nothing.
    static const ESTImage im = [] {
        cv::Mat m(H, W, CV_8UC4);
        cv::randu(m, 0, 256);
        cv::GaussianBlur(m, m, cv::Size(9, 9), 0);
        m.col(0).setTo(cv::Scalar::all(255)); // keeps alpha meaningful after the blur
        return ESTImage(m, 1, QPoint());
    }();
    return im;
}

// The start at 2800 and twenty dots up to 3200 lie 20 px apart, closer than the 50 px brush is
// wide, so neighbouring dots overlap.
SpotHealScene strokeScene()
{
    SpotHeal e;
    e.setInput(photo());
    e.setPaintedBrushSize(50);
    e.paintStart(QPointF(2800, 2000));
    for (int x = 2820; x <= 3200; x += 20)
        e.paintDot(QPointF(x, 2000));
    e.paintEnd();
    return e.scene();
}

void BM_SpotHealStroke(benchmark::State &state)
{
    SpotHeal owner;
    const SpotHealScene scene = strokeScene();
    for (auto _ : state) {
        SpotHealProc proc(&owner); // no earlier replay to reuse
        benchmark::DoNotOptimize(proc.render(photo(), photo(), scene));
    }
}

void BM_InpaintWhole(benchmark::State &state)
{
    cv::Mat bgr;
    // cv::inpaint takes one or three channels for 8-bit images, so alpha is dropped.
    cv::cvtColor(photo().toRGBA(), bgr, cv::COLOR_RGBA2BGR);
    cv::Mat mask(H, W, CV_8UC1, cv::Scalar(0));
    cv::line(mask, cv::Point(2800, 2000), cv::Point(3200, 2000), cv::Scalar(255), 50);
    // Discs of radius 25, half the line's thickness, round the ends, so the mask spans x from 2775
    // to 3225.
    cv::circle(mask, cv::Point(2800, 2000), 25, cv::Scalar(255), cv::FILLED);
    cv::circle(mask, cv::Point(3200, 2000), 25, cv::Scalar(255), cv::FILLED);
    for (auto _ : state) {
        cv::Mat out;
        cv::inpaint(bgr, mask, out, 5, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(BM_SpotHealStroke)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_InpaintWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return kvbench::runAndCompare(
        argc, argv, {{"spotheal-stroke", "BM_SpotHealStroke", "cv::inpaint on the whole image", "BM_InpaintWhole", 1, "ms"}});
}
