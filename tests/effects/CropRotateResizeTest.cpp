/*
 * Runs the crop, turn and resize processor directly, without the engine. The Crop helper lays a
 * test's few changed keys over the effect's default table and passes the image as the full input,
 * leaving the other two images empty. Results are compared on two planes, full-size luma and
 * half-size RGBA colour; seeded noise makes a misplaced pixel show up. Pass-through and quarter
 * turns must match exactly, while the eighth turn allows one pixel of error.
 */
#include "CropRotateResize.h"
#include "CropRotateResizeProc.h"

#include <QPointF>
#include <QSize>
#include <gtest/gtest.h>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat noiseRGBA(int w, int h, unsigned seed)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

bool sameMat(const cv::Mat &a, const cv::Mat &b)
{
    // Size and type are tested first because cv::norm throws on mats that do not match.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct Crop
{
    // Members are built in this order: the meta type is registered before the effect exists, and
    // the processor is destroyed before its effect.
    int metaType = qRegisterMetaType<ESTImage>();
    CropRotateResize effect;
    std::unique_ptr<TImProc> proc{effect.createProc()};

    ESTImage run(const ESTImage &full, const QVariantMap &changes)
    {
        QVariantMap params = effect.defaultParams();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            params.insert(it.key(), it.value());
        return proc->updateOutput(full, ESTImage(), ESTImage(), params);
    }
};

} // namespace

TEST(CropRotateResize, DefaultTableIsFixed)
{
    CropRotateResize effect;
    // This does not reach the default table: scale is still 1 below, not 7.
    effect.setDefaultValue("scale", 7);
    const QVariantMap d = effect.defaultParams();
    ASSERT_EQ(d.size(), 5);
    EXPECT_EQ(d.value("cropSize"), QVariant(QSize(-1, -1)));
    EXPECT_EQ(d.value("center"), QVariant(QPointF(-100000, -100000)));
    EXPECT_EQ(d.value("scale").userType(), QMetaType::Int);
    EXPECT_EQ(d.value("scale").toInt(), 1);
    EXPECT_EQ(d.value("rotate").userType(), QMetaType::Int);
    EXPECT_EQ(d.value("cropOffset"), QVariant(QPointF(0, 0)));
    EXPECT_EQ(effect.params(), d);
    EXPECT_EQ(effect.module(), QString("CropRotateResize"));
}

TEST(CropRotateResize, PassThroughRebuildsFromFullRGBA)
{
    Crop c;
    const ESTImage full(noiseRGBA(40, 30, 1), 2, QPoint(3, 4));
    // A crop as large as the image ignores the offset: (5, 0) gives the same pixels as (0, 0).
    for (const QPointF off : {QPointF(0, 0), QPointF(5, 0)}) {
        const ESTImage out = c.run(full, {{"cropSize", QSize(40, 30)}, {"cropOffset", off}});
        // The reference also goes through RGBA, since joining and splitting the half-size colour
        // need not return the input's own planes.
        const ESTImage rebuilt(full.toRGBA(), 2, QPoint(3, 4));
        EXPECT_TRUE(sameMat(out.fullY(), rebuilt.fullY()));
        EXPECT_TRUE(sameMat(out.halfRGBA(), rebuilt.halfRGBA()));
        EXPECT_EQ(out.dec(), 2);
        EXPECT_EQ(out.offset(), QPoint(3, 4));
        EXPECT_NE(out.uid(), full.uid());
    }
}

// Rotate value -> the exact turn of the luma plane; half turns of the colour plane are exact too.
TEST(CropRotateResize, QuarterTurnsArePixelExact)
{
    // Rotate counts half turns, clockwise when positive: 0.5 is 90 degrees, and 1.5 is 270, which
    // equals 90 counter-clockwise. The colour plane is compared only for 0.5 and -0.5.
    struct Case { float rotate; int code; bool colourExact; };
    const Case cases[] = {{-0.5f, cv::ROTATE_90_COUNTERCLOCKWISE, true}, {0.5f, cv::ROTATE_90_CLOCKWISE, true},
                          {1.0f, cv::ROTATE_180, false},  {1.5f, cv::ROTATE_90_COUNTERCLOCKWISE, false},
                          {-1.5f, cv::ROTATE_90_CLOCKWISE, false}};
    Crop c;
    const ESTImage full(noiseRGBA(48, 32, 2), 1, QPoint());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.rotate);
        cv::Mat expectY;
        cv::rotate(full.fullY(), expectY, k.code);
        // A quarter turn swaps the sides, 48x32 to 32x48, so the crop takes the turned plane's
        // size.
        const ESTImage out = c.run(full, {{"cropSize", QSize(expectY.cols, expectY.rows)}, {"rotate", k.rotate}});
        EXPECT_TRUE(sameMat(out.fullY(), expectY));
        if (k.colourExact) {
            cv::Mat expectC;
            cv::rotate(full.halfRGBA(), expectC, k.code);
            EXPECT_TRUE(sameMat(out.halfRGBA(), expectC));
        }
    }
}

TEST(CropRotateResize, EighthTurnRotatesClockwise)
{
    cv::Mat y(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cv::rectangle(y, cv::Rect(32 + 12, 31, 2, 2), cv::Scalar(255, 255, 255, 255), cv::FILLED);
    Crop c;
    const ESTImage out = c.run(ESTImage(y, 1, QPoint()), {{"cropSize", QSize(64, 64)}, {"rotate", 0.25}});
    cv::Point peak;
    cv::minMaxLoc(out.fullY(), nullptr, nullptr, nullptr, &peak);
    // 12.5 px right of the centre turns to about (+9, +9): down-right on screen.
    EXPECT_NEAR(peak.x, 32 + 9, 1);
    // 0.25 of a half turn is 45 degrees; turning the other way would put the dot near y = 23.
    EXPECT_NEAR(peak.y, 32 + 9, 1);
}

TEST(CropRotateResize, OddWidthAndRotatedCorners)
{
    Crop c;
    const ESTImage grey(cv::Mat(60, 120, CV_8UC4, cv::Scalar(200, 200, 200, 255)), 1, QPoint());
    const ESTImage odd = c.run(grey, {{"cropSize", QSize(101, 59)}});
    EXPECT_EQ(odd.fullY().cols, 101);
    EXPECT_EQ(odd.fullY().rows, 59);
    // Odd sizes round up in the half-size plane: 101 gives 51, 59 gives 30.
    EXPECT_EQ(odd.halfRGBA().cols, 51);
    EXPECT_EQ(odd.halfRGBA().rows, 30);

    const ESTImage turned = c.run(grey, {{"cropSize", QSize(120, 60)}, {"rotate", -30.0 / 180.0}});
    const cv::Mat col = turned.halfRGBA();
    // After 30 degrees the output corners fall outside the 120x60 source and stay transparent
    // black. Doubling a colour position gives the matching luma position.
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(col.cols - 1, 0), cv::Point(0, col.rows - 1),
                              cv::Point(col.cols - 1, col.rows - 1)}) {
        EXPECT_EQ(col.at<cv::Vec4b>(p), cv::Vec4b(0, 0, 0, 0));
        EXPECT_EQ(turned.fullY().at<uchar>(p * 2), 0);
    }
    EXPECT_EQ(col.at<cv::Vec4b>(col.rows / 2, col.cols / 2)[3], 255);
}

TEST(CropRotateResize, CentreIsNotRead)
{
    Crop c;
    const ESTImage full(noiseRGBA(40, 30, 3), 1, QPoint());
    const QVariantMap p{{"cropSize", QSize(20, 10)}, {"rotate", 0.1}};
    QVariantMap q = p;
    q.insert("center", QPointF(12, 7));
    EXPECT_TRUE(sameMat(c.run(full, p).fullY(), c.run(full, q).fullY()));
}

// Sizes and centres the caller never should send give a clipped or unchanged image, not an exception.
TEST(CropRotateResize, OutOfRangeRequestsAreClipped)
{
    Crop c;
    const ESTImage full(noiseRGBA(40, 30, 4), 1, QPoint());
    ESTImage out;
    ASSERT_NO_THROW(out = c.run(full, {}));
    EXPECT_TRUE(sameMat(out.fullY(), ESTImage(full.toRGBA(), 1, QPoint()).fullY()));
    // A zero side cancels the turn as well: a quarter turn would give 30x40.
    ASSERT_NO_THROW(out = c.run(full, {{"cropSize", QSize(0, 12)}, {"rotate", 0.5}}));
    EXPECT_EQ(out.size(), QSize(40, 30));

    // The crop lies wholly off the image, yet keeps its size and is zero, alpha included.
    ASSERT_NO_THROW(out = c.run(full, {{"cropSize", QSize(16, 8)}, {"cropOffset", QPointF(500, -400)}}));
    EXPECT_EQ(out.size(), QSize(16, 8));
    EXPECT_EQ(cv::norm(out.halfRGBA(), cv::NORM_INF), 0);

    // A crop larger than the image keeps its size: 80 wide gives 40 colour columns.
    ASSERT_NO_THROW(out = c.run(full, {{"cropSize", QSize(80, 60)}}));
    EXPECT_EQ(out.halfRGBA().cols, 40);
    EXPECT_TRUE(c.run(ESTImage(), {{"cropSize", QSize(8, 8)}}).isEmpty());
}
