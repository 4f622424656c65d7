#include "EngineTask.h"
#include "Simple.h"
#include "SimpleProc.h"

#include <gtest/gtest.h>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat noiseRGBA(int w, int h, unsigned seed)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(5, 5), 0);
    cv::Mat alpha(m.size(), CV_8UC1, cv::Scalar(255));
    cv::insertChannel(alpha, m, 3);
    return m;
}

// A processor that lives and dies on the engine thread.
struct SimpleRun
{
    Simple effect;
    SimpleProc *proc = nullptr;

    SimpleRun()
    {
        qRegisterMetaType<ESTImage>();
        EXPECT_TRUE(runOnEngine([this] { proc = static_cast<SimpleProc *>(effect.createProc()); }));
    }
    ~SimpleRun()
    {
        runOnEngine([this] { delete proc; });
    }
    ESTImage update(const ESTImage &full, const ESTImage &in, QVariant brightness)
    {
        ESTImage out;
        QVariantMap params;
        if (brightness.isValid())
            params.insert("brightness", brightness);
        EXPECT_TRUE(runOnEngine([&] {
            if (!full.isEmpty())
                proc->procFullInput(full);
            out = proc->updateOutput(full, in, ESTImage(), params);
        }));
        return out;
    }
};

} // namespace

TEST(Simple, Defaults)
{
    Simple effect;
    EXPECT_EQ(effect.params(), QVariantMap({{"brightness", 0}}));
    EXPECT_EQ(effect.params().value("brightness").userType(), QMetaType::Int);
}

TEST(Simple, BrightnessMovesLightness)
{
    SimpleRun run;
    const ESTImage full(noiseRGBA(64, 48, 1), 1, QPoint());
    const ESTImage same = run.update(full, full, QVariant());
    ASSERT_FALSE(same.isEmpty());
    const ESTImage rebuilt(full.toRGBA(), 1, QPoint());
    EXPECT_LE(cv::norm(same.fullY(), rebuilt.fullY(), cv::NORM_INF), 3);
    EXPECT_LE(cv::norm(same.halfRGBA(), rebuilt.halfRGBA(), cv::NORM_INF), 3);

    struct Case { double b; uchar level; };
    for (const Case c : {Case{1.0, 255}, Case{-1.0, 0}}) {
        const ESTImage out = run.update(ESTImage(), full, c.b);
        std::vector<cv::Mat> ch;
        cv::split(out.halfRGBA(), ch);
        EXPECT_EQ(cv::countNonZero(out.fullY() != c.level), 0) << c.b;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cv::countNonZero(ch[k] != c.level), 0) << c.b;
        EXPECT_EQ(cv::countNonZero(ch[3] != 255), 0);
    }
}

TEST(Simple, OutputFollowsTheInputSize)
{
    SimpleRun run;
    const ESTImage full(noiseRGBA(64, 48, 2), 1, QPoint());
    const ESTImage half(noiseRGBA(32, 24, 3), 2, QPoint(8, 6));
    const ESTImage out = run.update(full, half, 0.0);
    EXPECT_EQ(out.size(), QSize(32, 24));
    EXPECT_EQ(out.dec(), 2);
    EXPECT_EQ(out.offset(), QPoint(8, 6));
    // The whole processed image, not the region of the input.
    cv::Mat expect;
    cv::resize(full.toRGBA(), expect, cv::Size(32, 24), 0, 0, cv::INTER_LINEAR);
    EXPECT_LE(cv::norm(out.fullY(), ESTImage(expect, 1, QPoint()).fullY(), cv::NORM_INF), 4);

    const ESTImage bigger(noiseRGBA(80, 30, 4), 1, QPoint());
    EXPECT_EQ(run.update(bigger, bigger, 0.0).size(), QSize(80, 30));
}

TEST(Simple, NothingBeforeAFullInput)
{
    SimpleRun run;
    const ESTImage in(noiseRGBA(16, 16, 5), 1, QPoint());
    EXPECT_TRUE(run.update(ESTImage(), in, 0.5).isEmpty());
    bool prepared = true;
    EXPECT_TRUE(runOnEngine([&] { prepared = run.proc->procFullInput(ESTImage()); }));
    EXPECT_FALSE(prepared);
    run.update(in, in, 0.0);
    EXPECT_TRUE(run.update(ESTImage(), ESTImage(), 0.5).isEmpty());
}
