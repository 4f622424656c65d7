// The mask blend on the real engine: module result over the module's input through a painted mask.
#include "EngineTask.h"
#include "MaskBlend.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <limits>
#include <vector>

namespace {

cv::Mat flat(int w, int h, cv::Vec4b c)
{
    return cv::Mat(h, w, CV_8UC4, cv::Scalar(c[0], c[1], c[2], c[3]));
}

// The module's input (grey) and its result (blue); the left half of the input is red.
struct Fixture
{
    MaskBlend e;
    std::vector<std::pair<int, bool>> done;
    cv::Mat base, top;

    explicit Fixture(int w = 200, int h = 120, int dec = 1)
    {
        base = flat(w, h, {128, 128, 128, 255});
        base(cv::Rect(0, 0, w / 2, h)).setTo(cv::Scalar(220, 20, 20, 255));
        top = flat(w, h, {20, 40, 230, 255});
        e.setFullInput(ESTImage(base, 1, QPoint()));
        setPreview(dec);
        QObject::connect(&e, &Zeleffect::procedCmd, [this](int uid, ESTImage, bool ok) { done.push_back({uid, ok}); });
    }
    void setPreview(int dec)
    {
        cv::Mat b, t;
        cv::resize(base, b, cv::Size(base.cols / dec, base.rows / dec), 0, 0, cv::INTER_AREA);
        cv::resize(top, t, b.size(), 0, 0, cv::INTER_AREA);
        e.setInput(ESTImage(b, dec, QPoint()));
        e.setInput1(ESTImage(t, dec, QPoint()));
    }
    cv::Mat render()
    {
        const int uid = e.proc();
        EXPECT_GT(uid, 0);
        EXPECT_TRUE(waitUntil([&] {
            for (auto &d : done)
                if (d.first == uid)
                    return true;
            return false;
        }));
        EXPECT_TRUE(!done.empty() && done.back().second);
        return e.output().toRGBA();
    }
};

// Pixels showing the module result (blue) rather than the input.
int shown(const cv::Mat &out)
{
    int n = 0;
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x)
            n += out.at<cv::Vec4b>(y, x)[2] > 200;
    return n;
}

bool isTop(const cv::Vec4b &p) { return p[2] > 225 && p[0] < 25; }
bool isBase(const cv::Vec4b &p) { return p[2] < 135; }

} // namespace

TEST(MaskBlend, StartsAtThePanelDefaultsAndUneditedShowsTheModuleResultExactly)
{
    ASSERT_TRUE(engineRunning());
    Fixture f;
    EXPECT_DOUBLE_EQ(f.e.brushSize(), 0.2);
    EXPECT_DOUBLE_EQ(f.e.brushInSize(), 0.8);
    EXPECT_DOUBLE_EQ(f.e.brushStrength(), 1.0);
    EXPECT_DOUBLE_EQ(f.e.crSize(), 0.8);
    EXPECT_DOUBLE_EQ(f.e.crAwareness(), 0.1);
    EXPECT_FALSE(f.e.bActiveCRDot());
    EXPECT_EQ(f.e.maskSize(), cv::Size(100, 60));
    const cv::Mat out = f.render();
    EXPECT_EQ(cv::norm(out, f.e.input1().toRGBA(), cv::NORM_INF), 0.0);

    f.e.setOpacity(0.0);
    EXPECT_EQ(cv::norm(f.render(), f.e.input().toRGBA(), cv::NORM_INF), 0.0);
}

TEST(MaskBlend, HardDabHoldsBackADiscAndInvertAndResetAndUndo)
{
    ASSERT_TRUE(engineRunning());
    Fixture f;
    // Diameter 1.0 x a quarter of the mask's short side (60): 15 mask px, radius 15 image px.
    f.e.setBrushSize(1.0);
    f.e.setBrushInSize(1.0);
    f.e.drawStart(QPointF(70, 30)); // image (140, 60)
    f.e.drawEnd();
    cv::Mat out = f.render();
    EXPECT_TRUE(isBase(out.at<cv::Vec4b>(60, 140)));
    EXPECT_TRUE(isBase(out.at<cv::Vec4b>(60, 140 + 9)));
    EXPECT_TRUE(isTop(out.at<cv::Vec4b>(60, 140 + 20)));
    EXPECT_TRUE(isTop(out.at<cv::Vec4b>(10, 10)));
    const int held = out.total() - shown(out);
    EXPECT_NEAR(held, M_PI * 15 * 15, 0.25 * M_PI * 15 * 15);

    f.e.invertMask();
    out = f.render();
    EXPECT_TRUE(isTop(out.at<cv::Vec4b>(60, 140)));
    EXPECT_TRUE(isBase(out.at<cv::Vec4b>(10, 150)));
    f.e.undo();
    out = f.render();
    EXPECT_TRUE(isBase(out.at<cv::Vec4b>(60, 140)));
    f.e.redo();
    EXPECT_TRUE(isTop(f.render().at<cv::Vec4b>(60, 140)));
    f.e.resetMask();
    EXPECT_EQ(cv::norm(f.render(), f.e.input1().toRGBA(), cv::NORM_INF), 0.0);
    f.e.undo();
    EXPECT_TRUE(isTop(f.render().at<cv::Vec4b>(60, 140)));
}

TEST(MaskBlend, StrengthHardnessAndDabSpacing)
{
    ASSERT_TRUE(engineRunning());
    Fixture f;
    f.e.setBrushSize(1.0);
    f.e.setBrushInSize(0.0);
    f.e.setBrushStrength(0.5);
    f.e.drawStart(QPointF(50.5, 30.5));
    f.e.drawEnd();
    const cv::Mat m = f.e.mask();
    EXPECT_NEAR(m.at<uchar>(30, 50), 255 - 128, 2); // strength halves the centre
    EXPECT_GT(m.at<uchar>(30, 55), m.at<uchar>(30, 50)); // softer towards the rim
    EXPECT_EQ(m.at<uchar>(30, 58), 255);
    // A second stroke over the same place adds.
    f.e.drawStart(QPointF(50.5, 30.5));
    f.e.drawEnd();
    EXPECT_LT(f.e.mask().at<uchar>(30, 50), 2);

    // A drag lays dabs every quarter diameter: the line is held back all along.
    Fixture g;
    g.e.setBrushSize(1.0);
    g.e.setBrushInSize(1.0);
    g.e.drawStart(QPointF(10, 30));
    for (int x = 12; x <= 90; x += 2)
        g.e.drawADot(QPointF(x, 30));
    g.e.drawEnd();
    const cv::Mat gm = g.e.mask();
    for (int x = 10; x <= 86; ++x)
        EXPECT_EQ(gm.at<uchar>(30, x), 0) << x;
    EXPECT_EQ(g.e.undoCount(), 1);
}

TEST(MaskBlend, ColourRangeSelectsWithinToleranceAndReach)
{
    ASSERT_TRUE(engineRunning());
    Fixture f(200, 120);
    // Three patches on the right: a near-grey (dE ~8), a farther one (dE ~ 20) and far grey.
    f.base(cv::Rect(110, 0, 30, 120)).setTo(cv::Scalar(138, 134, 128, 255));
    f.base(cv::Rect(150, 0, 30, 120)).setTo(cv::Scalar(170, 150, 128, 255));
    f.e.setFullInput(ESTImage(f.base, 1, QPoint()));
    f.setPreview(1);
    f.e.setCrAwareness(0.1);
    f.e.setCrSize(1.0);
    f.e.setColorRangeDot(QPointF(95, 30)); // grey at image (190, 60)
    f.e.setBShowStroke(false);
    EXPECT_TRUE(f.e.bActiveCRDot());
    cv::Mat m = f.e.mask();
    EXPECT_EQ(m.at<uchar>(30, 95), 0);  // the grey: held back
    EXPECT_EQ(m.at<uchar>(30, 62), 0);  // near grey within 10
    EXPECT_EQ(m.at<uchar>(30, 82), 255); // farther colour shows
    EXPECT_EQ(m.at<uchar>(30, 20), 255); // red shows
    // A small reach keeps only what lies near the dot.
    f.e.setCrSize(0.1);
    m = f.e.mask();
    EXPECT_EQ(m.at<uchar>(30, 95), 0);
    EXPECT_EQ(m.at<uchar>(30, 62), 255);
    // Dots of one press-to-release undo together; undo clears the dot state.
    f.e.setColorRangeDot(QPointF(20, 30));
    f.e.setColorRangeDot(QPointF(22, 30));
    f.e.setBShowStroke(false);
    EXPECT_EQ(f.e.undoCount(), 2);
    f.e.undo();
    f.e.undo();
    EXPECT_FALSE(f.e.bActiveCRDot());
    EXPECT_EQ(cv::countNonZero(255 - f.e.mask()), 0);
}

// Points that are not finite, or too far out for the brush to reach the mask, are dropped: the
// stroke goes on from the last paintable point and nothing is laid towards them.
TEST(MaskBlend, NonFiniteAndFarOutPointsAreDropped)
{
    ASSERT_TRUE(engineRunning());
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Fixture f; // mask 100 x 60, hard brush of radius 7.5 mask px
    f.e.setBrushSize(1.0);
    f.e.setBrushInSize(1.0);
    f.e.drawStart(QPointF(50, 30));
    for (const QPointF &p : {QPointF(nan, 30), QPointF(inf, inf), QPointF(-inf, 30), QPointF(1e9, 1e9),
                             QPointF(30, -1e9), QPointF(1e300, 30)})
        f.e.drawADot(p);
    f.e.drawADot(QPointF(60, 30));
    f.e.drawEnd();
    cv::Mat m = f.e.mask();
    for (int x = 50; x <= 60; ++x)
        EXPECT_EQ(m.at<uchar>(30, x), 0) << x;
    EXPECT_EQ(m.at<uchar>(59, 99), 255);
    EXPECT_EQ(m.at<uchar>(0, 30), 255);
    EXPECT_EQ(m.at<uchar>(30, 99), 255);
    EXPECT_EQ(m.at<uchar>(30, 0), 255);

    // A stroke that starts far out begins at its first paintable point.
    Fixture g;
    g.e.setBrushSize(1.0);
    g.e.setBrushInSize(1.0);
    g.e.drawStart(QPointF(-1e9, 30));
    g.e.drawADot(QPointF(nan, nan));
    g.e.drawADot(QPointF(30, 30));
    g.e.drawADot(QPointF(40, 30));
    g.e.drawEnd();
    m = g.e.mask();
    EXPECT_EQ(m.at<uchar>(30, 30), 0);
    EXPECT_EQ(m.at<uchar>(30, 40), 0);
    EXPECT_EQ(m.at<uchar>(30, 10), 255);
    // A stroke with no paintable point leaves the mask as it was.
    g.e.drawStart(QPointF(nan, 0));
    g.e.drawADot(QPointF(inf, 0));
    g.e.drawEnd();
    EXPECT_EQ(cv::norm(g.e.mask(), m, cv::NORM_INF), 0.0);

    // Colour-range dots likewise.
    Fixture c;
    c.e.setMaskMode(1);
    c.e.setColorRangeDot(QPointF(nan, 10));
    c.e.setColorRangeDot(QPointF(1e12, -1e12));
    EXPECT_FALSE(c.e.bActiveCRDot());
    EXPECT_EQ(c.e.undoCount(), 0);
}

TEST(MaskBlend, UndoKeepsTwentySteps)
{
    ASSERT_TRUE(engineRunning());
    Fixture f;
    for (int i = 0; i < 25; ++i)
        f.e.invertMask();
    EXPECT_EQ(f.e.undoCount(), 20);
    int n = 0;
    while (f.e.bCanUndo()) {
        f.e.undo();
        ++n;
    }
    EXPECT_EQ(n, 20);
}

TEST(MaskBlend, HalfSizeMaskHitsTheSamePixelsAtPreviewAndFullSizeAndTintsWhenAsked)
{
    ASSERT_TRUE(engineRunning());
    Fixture f(400, 240, 4);
    f.e.setBrushSize(0.5);
    f.e.setBrushInSize(1.0);
    f.e.drawStart(QPointF(100, 60)); // image (200, 120), radius 7.5 mask px = 15 image px
    f.e.drawEnd();
    const cv::Mat preview = f.render();
    ASSERT_EQ(preview.size(), cv::Size(100, 60));
    f.setPreview(1);
    const cv::Mat full = f.render();
    ASSERT_EQ(full.size(), cv::Size(400, 240));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const cv::Vec4b p = preview.at<cv::Vec4b>(y, x);
            if (!isTop(p) && !isBase(p))
                continue; // the rim
            EXPECT_EQ(isTop(p), isTop(full.at<cv::Vec4b>(4 * y + 2, 4 * x + 2))) << x << "," << y;
        }
    EXPECT_TRUE(isBase(full.at<cv::Vec4b>(120, 200 + 9)));
    EXPECT_TRUE(isTop(full.at<cv::Vec4b>(120, 200 + 20)));

    f.e.setBShowStroke(true);
    const cv::Mat tinted = f.render();
    const cv::Vec4b c = tinted.at<cv::Vec4b>(120, 200);
    EXPECT_GT(c[0], 170); // grey pulled to red
    EXPECT_EQ(tinted.at<cv::Vec4b>(10, 10), full.at<cv::Vec4b>(10, 10));
}
