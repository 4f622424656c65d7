/*
 * Checks the effect that cuts a region out of the full image and scales it down by dec. The effect
 * only holds the parameters; the processor gets them as a map, together with the full image, and
 * returns a new image. Expected pixels come from resizing the full-size Y plane and the half-size
 * colour plane directly with OpenCV, and must match exactly. The remaining tests cover the
 * shortcut for an unchanged image, unusable regions and grey input.
 */
#include "ProcRoiImage.h"
#include "ZelRoiImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

ESTImage photo(int w, int h)
{
    cv::Mat rgba(h, w, CV_8UC4);
    // The seed comes from the size, so an image of a given size has the same pixels on each run.
    cv::RNG(w * 7 + h).fill(rgba, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(rgba, rgba, cv::Size(5, 5), 1.5);
    return ESTImage(rgba, 1, QPoint());
}

QVariantMap roi(int dec, QPoint offset, QSize size)
{
    return {{"dec", dec}, {"offset", offset}, {"size", size}};
}

cv::Mat resized(const cv::Mat &src, cv::Rect r, cv::Size to, int interp)
{
    cv::Mat out;
    cv::resize(src(r), out, to, 0, 0, interp);
    return out;
}

bool same(const cv::Mat &a, const cv::Mat &b)
{
    // Size and type are compared first because cv::norm raises an error when they differ.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST(ZelRoiImage, DefaultsAndQmlValues)
{
    ZelRoiImage e;
    EXPECT_TRUE(e.needFullInput());
    EXPECT_EQ(e.params(), e.defaultParams());
    // The type matters as well as the value: dec has to stay an integer.
    EXPECT_EQ(e.params().value("dec").type(), QVariant::Int);
    EXPECT_EQ(e.module(), "ZelRoiImage");
    // QML hands points and sizes over as floating-point values; they are read back rounded.
    e.setValue("offset", QPointF(10.6, 3.2));
    e.setValue("size", QSizeF(99.5, 20.2));
    EXPECT_EQ(e.params().value("offset").toPoint(), QPoint(11, 3));
    EXPECT_EQ(e.params().value("size").toSize(), QSize(100, 20));
}

TEST(ProcRoiImage, SizesPlanesAndInterpolation)
{
    ZelRoiImage effect;
    ProcRoiImage proc(&effect);
    const ESTImage full = photo(2000, 1500);
    const cv::Mat Y = full.fullY(), H = full.halfRGBA();
    struct Case
    {
        int dec;
        QPoint offset;
        QSize size;
        // The regions to read from each plane, in that plane's own pixels. The offset is in
        // full-size pixels and the size in output pixels: size 100 x 50 at dec 2 and offset (10,
        // 20) reads 200 x 100 at (10, 20) from Y, and 100 x 50 at (5, 10) from the colour plane.
        cv::Rect yRect, hRect;
        // The cases expect cubic interpolation at dec 1 and 2, and area averaging at 3 and 4.
        int interp;
    } cases[] = {
        // 2000x1500 at dec 4: area interpolation, colour plane 250 x 188.
        {4, {0, 0}, {500, 375}, {0, 0, 2000, 1500}, {0, 0, 1000, 750}, cv::INTER_AREA},
        {2, {10, 20}, {100, 50}, {10, 20, 200, 100}, {5, 10, 100, 50}, cv::INTER_CUBIC},
        {3, {10, 20}, {100, 50}, {10, 20, 300, 150}, {5, 10, 150, 75}, cv::INTER_AREA},
        // Odd offset: the colour rectangle starts at (50, 25).
        {1, {101, 51}, {64, 48}, {101, 51, 64, 48}, {50, 25, 32, 24}, cv::INTER_CUBIC},
        // Beyond the right edge: cut at the edge, then stretched to the requested width.
        {4, {1800, 0}, {100, 100}, {1800, 0, 200, 400}, {900, 0, 100, 200}, cv::INTER_AREA},
    };
    for (const Case &c : cases) {
        // The number names the case in a failure message: dec 4 at x 1800 shows as 41800.
        SCOPED_TRACE(c.dec * 10000 + c.offset.x());
        const ESTImage out = proc.updateOutput(full, ESTImage(), ESTImage(), roi(c.dec, c.offset, c.size));
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(out.size(), c.size);
        EXPECT_EQ(out.dec(), c.dec);
        EXPECT_EQ(out.offset(), c.offset);
        EXPECT_NE(out.uid(), full.uid());
        // Odd sizes round up, so a height of 375 gives 188 colour rows.
        const cv::Size halfSize((c.size.width() + 1) / 2, (c.size.height() + 1) / 2);
        EXPECT_TRUE(same(out.fullY(), resized(Y, c.yRect, cv::Size(c.size.width(), c.size.height()), c.interp)));
        EXPECT_TRUE(same(out.halfRGBA(), resized(H, c.hRect, halfSize, c.interp)));
    }
    EXPECT_EQ(proc.updateOutput(full, {}, {}, roi(4, {0, 0}, {500, 375})).halfRGBA().size(), cv::Size(250, 188));
}

TEST(ProcRoiImage, ShadowCopyEmptyAndBadRegions)
{
    ZelRoiImage effect;
    ProcRoiImage proc(&effect);
    const ESTImage full = photo(40, 30);
    // The whole image at dec 1 needs no work, so the input comes back with the same uid and shared
    // pixels.
    const ESTImage same1 = proc.updateOutput(full, {}, {}, roi(1, {0, 0}, {40, 30}));
    EXPECT_TRUE(same1.sharesWith(full));
    EXPECT_EQ(same1.uid(), full.uid());

    EXPECT_TRUE(proc.updateOutput(ESTImage(), {}, {}, roi(1, {0, 0}, {40, 30})).isEmpty());
    // Bad parameters give an empty image, never an exception.
    const QVariantMap bad[] = {roi(1, {0, 0}, {0, 0}),   QVariantMap(),           roi(0, {0, 0}, {10, 10}),
                               roi(-2, {0, 0}, {10, 10}), roi(1, {-1, 0}, {10, 10}), roi(1, {0, -5}, {10, 10}),
                               roi(1, {40, 0}, {10, 10}), roi(2, {0, 30}, {10, 10})};
    for (const QVariantMap &p : bad)
        EXPECT_TRUE(proc.updateOutput(full, {}, {}, p).isEmpty()) << p.value("dec").toInt();
    // The last column and row still cut a one-pixel region.
    EXPECT_EQ(proc.updateOutput(full, {}, {}, roi(1, {39, 29}, {5, 5})).size(), QSize(5, 5));
}

TEST(ProcRoiImage, GreyInputKeepsItsType)
{
    ZelRoiImage effect;
    ProcRoiImage proc(&effect);
    // A constant image gives 77 under any interpolation, so the check concerns the type and the
    // plane and not the filter.
    const ESTImage grey(cv::Mat(20, 20, CV_8UC1, cv::Scalar(77)), 1, QPoint());
    const ESTImage out = proc.updateOutput(grey, {}, {}, roi(2, {2, 2}, {5, 5}));
    EXPECT_EQ(out.type(), 1);
    EXPECT_EQ(out.size(), QSize(5, 5));
    EXPECT_EQ(out.fullY().at<uchar>(2, 2), 77);
}
