/*
 * Checks an image value that keeps full-resolution luma beside half-resolution colour, from
 * construction through identity to the rebuilt RGBA. Colour input is split into the two planes,
 * and the rebuild adds upsampled colour differences back to the luma; several tests recompute this
 * with plain OpenCV calls and demand equal bytes. Copies share one payload and its uid, which the
 * live counters follow. The uid counter, the pyramid switch and the buffer pool are shared by the
 * whole process, so tests that touch them set a known state first or restore it afterwards.
 */
#include "CvUtils.h"
#include "ESTImage.h"
#include "LargeMatAllocator.h"
#include "Rgba8Pyramid.h"
#include "TUid.h"

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

namespace {

cv::Mat flatRGBA(int w, int h, cv::Scalar v)
{
    return cv::Mat(h, w, CV_8UC4, v);
}

// The fixed seed makes each run repeat the same pixels. The upper bound is exclusive, so 256 lets
// every channel, alpha included, reach 255.
cv::Mat noiseRGBA(int w, int h, unsigned seed)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

} // namespace

TEST(ESTImage, DefaultIsEmpty)
{
    ESTImage im;
    // Uid 0 marks the empty image; the wrap test below shows that the counter skips it. Type 0 is
    // no such mark, since colour images report it too.
    EXPECT_EQ(im.uid(), 0);
    EXPECT_EQ(im.type(), 0);
    EXPECT_EQ(im.dec(), 1);
    EXPECT_EQ(im.offset(), QPoint(0, 0));
    EXPECT_EQ(im.size(), QSize(0, 0));
    EXPECT_TRUE(im.isEmpty());
    EXPECT_TRUE(im.toRGBA().empty());
    EXPECT_TRUE(im.toQImage().isNull());
}

TEST(ESTImage, UnsupportedSourcesGiveTheEmptyImage)
{
    // One source has no pixels, one the wrong channel count and two the wrong depth.
    const cv::Mat sources[] = {cv::Mat(), cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3)),
                               cv::Mat(4, 4, CV_16UC4, cv::Scalar(1)), cv::Mat(4, 4, CV_32FC4, cv::Scalar(1))};
    for (const cv::Mat &src : sources) {
        // The decimation and offset given here must be dropped together with the pixels, so that a
        // rejected source looks just like a default image.
        ESTImage im(src, 4, QPoint(10, 10));
        EXPECT_TRUE(im.isEmpty());
        EXPECT_EQ(im.uid(), 0);
        EXPECT_EQ(im.dec(), 1);
        EXPECT_EQ(im.offset(), QPoint(0, 0));
    }
}

TEST(ESTImage, RGBAConstructionBuildsBothPlanes)
{
    cv::Mat src = noiseRGBA(5, 3, 1);
    ESTImage im(src, 2, QPoint(7, 9));
    EXPECT_EQ(im.type(), 0);
    EXPECT_EQ(im.dec(), 2);
    EXPECT_EQ(im.offset(), QPoint(7, 9));
    EXPECT_EQ(im.size(), QSize(5, 3));
    EXPECT_EQ(im.fullY().size(), cv::Size(5, 3));
    // Half sizes round up, so odd edges keep a column and a row: (5 + 1) / 2 = 3 and (3 + 1) / 2 =
    // 2.
    EXPECT_EQ(im.halfRGBA().size(), cv::Size(3, 2));
    EXPECT_EQ(im.halfRGBA().type(), CV_8UC4);
    EXPECT_GT(im.uid(), 0);
    // Planes never share the source's pixels.
    src.setTo(cv::Scalar::all(0));
    // The source is black by now, so nonzero luma can only come from the image's own storage.
    EXPECT_NE(cv::countNonZero(im.fullY()), 0);
    EXPECT_EQ(im.halfY().size(), cv::Size(3, 2));
}

TEST(ESTImage, GreyConstructionSharesThePlane)
{
    cv::Mat src(6, 4, CV_8UC1, cv::Scalar(77));
    ESTImage im(src, 1, QPoint());
    EXPECT_EQ(im.type(), 1);
    EXPECT_TRUE(im.halfRGBA().empty());
    // Equal data pointers mean that no copy was made: a later write to the source would show in
    // this image, unlike with a colour source.
    EXPECT_EQ(im.fullY().data, src.data);
    EXPECT_TRUE(im.toQImage().isNull());
}

TEST(ESTImage, LumaOfPrimaries)
{
    struct Case { cv::Scalar rgba; int luma; };
    // Luma is (14 R + 46 G + 4 B) >> 6, rounded down and blind to alpha. Pure red gives 3570 / 64
    // = 55.8 and so 55, pure green 183, pure blue 1020 / 64 = 15.9 and so 15.
    const Case cases[] = {{{255, 0, 0, 255}, 55}, {{0, 255, 0, 255}, 183}, {{0, 0, 255, 255}, 15},
                          {{0, 0, 0, 0}, 0},      {{255, 255, 255, 0}, 255}, {{128, 128, 128, 7}, 128},
                          {{1, 1, 1, 255}, 1}};
    for (const Case &c : cases) {
        cv::Mat y = lumaFromRGBA(flatRGBA(3, 2, c.rgba));
        EXPECT_EQ(int(y.at<uchar>(1, 2)), c.luma) << c.rgba;
    }
    // The weights add up to 64, so a grey v gives 64 v >> 6 = v without any rounding loss.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(int(lumaFromRGBA(flatRGBA(1, 1, cv::Scalar(v, v, v, 0))).at<uchar>(0, 0)), v);
}

TEST(ESTImage, CopiesShareUidNewImagesDoNot)
{
    cv::Mat src = noiseRGBA(8, 8, 2);
    ESTImage a(src, 1, QPoint());
    ESTImage b = a;
    // The uid names the payload, not the pixel content: the same source built twice gives two
    // uids.
    ESTImage c(src, 1, QPoint());
    EXPECT_EQ(a.uid(), b.uid());
    EXPECT_TRUE(a.sharesWith(b));
    EXPECT_NE(a.uid(), c.uid());
    b = b; // self-assignment keeps the payload
    EXPECT_EQ(b.uid(), a.uid());
    // Building from existing planes shares their pixels but still takes a new uid.
    ESTImage planes(a.halfRGBA(), a.fullY(), 1, QPoint());
    EXPECT_NE(planes.uid(), a.uid());
    EXPECT_EQ(planes.fullY().data, a.fullY().data);
    // This constructor takes a uid even for two empty planes, whereas an empty single source
    // leaves it at 0.
    EXPECT_GT(ESTImage(cv::Mat(), cv::Mat(), 1, QPoint()).uid(), 0);
}

TEST(ESTImage, UidWrapsToOneAndIsUniqueAcrossThreads)
{
    // The next uid handed out is INT_MAX; the one after must be 1, passing over the negative
    // numbers and the 0 of the empty image.
    TUid::setNext(INT_MAX);
    ESTImage last(flatRGBA(2, 2, cv::Scalar::all(9)), 1, QPoint());
    ESTImage next(flatRGBA(2, 2, cv::Scalar::all(9)), 1, QPoint());
    EXPECT_EQ(last.uid(), INT_MAX);
    EXPECT_EQ(next.uid(), 1);

    // Starting at 1000 keeps the 8000 uids drawn below far from the wrap, so a repeat could only
    // come from a race.
    TUid::setNext(1000);
    std::vector<int> uids(4 * 2000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes its own slice of 2000 slots, thread 3 for example 6000 to 7999,
            // so the vector needs no lock.
            for (int i = 0; i < 2000; ++i)
                uids[size_t(t * 2000 + i)] = TUid().get();
        });
    for (auto &th : threads)
        th.join();
    // The threads are joined before this read, and sorting puts equal uids side by side, where
    // adjacent_find sees them.
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(std::adjacent_find(uids.begin(), uids.end()), uids.end());
}

TEST(ESTImage, ToRGBAOfFlatGreyIsExact)
{
    for (int v : {0, 1, 100, 200, 255}) {
        // Grey has no colour difference, so the rebuild returns the luma itself; the flat alpha of
        // 123 also survives the half-resolution plane.
        cv::Mat src = flatRGBA(7, 5, cv::Scalar(v, v, v, 123));
        cv::Mat out = ESTImage(src, 1, QPoint()).toRGBA();
        ASSERT_EQ(out.type(), CV_8UC4);
        EXPECT_EQ(cv::norm(src, out, cv::NORM_INF), 0.0) << v;
    }
}

TEST(ESTImage, ToRGBASaturatesLumaDetail)
{
    // Red has luma 55 and differences of +200 for red and -55 for blue. Green comes out as 55 -
    // 60.9 + 4.8 = -1.1, which must clamp to 0 and not wrap to 255.
    cv::Mat out = ESTImage(flatRGBA(4, 4, cv::Scalar(255, 0, 0, 255)), 1, QPoint()).toRGBA();
    EXPECT_EQ(out.at<cv::Vec4b>(2, 2), cv::Vec4b(255, 0, 0, 255));
}

TEST(ESTImage, ToRGBAKeepsFullResolutionLuma)
{
    // Half-resolution colour loses chroma detail, but luma comes back within rounding.
    cv::Mat src = noiseRGBA(33, 17, 3);
    ESTImage im(src, 1, QPoint());
    cv::Mat out = im.toRGBA();
    cv::Mat y2 = lumaFromRGBA(out);
    cv::Mat diff;
    cv::absdiff(y2, im.fullY(), diff);
    double maxDiff = 0;
    cv::minMaxLoc(diff, nullptr, &maxDiff);
    // Pixels where no channel clipped rebuild their luma to within one level.
    int unclipped = 0, close = 0;
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            cv::Vec4b p = out.at<cv::Vec4b>(y, x);
            bool clipped = false;
            // Only the three colour channels count, since alpha plays no part in luma. A value of
            // 0 or 255 may have been cut off, and then the luma cannot be expected back.
            for (int k = 0; k < 3; ++k)
                clipped |= p[k] == 0 || p[k] == 255;
            if (clipped)
                continue;
            ++unclipped;
            close += diff.at<uchar>(y, x) <= 1;
        }
    // Without this check the comparison below would also pass if every pixel had been clipped.
    EXPECT_GT(unclipped, 0);
    EXPECT_EQ(close, unclipped);
}

TEST(ESTImage, ToQImageMatchesToRGBA)
{
    ESTImage im(noiseRGBA(21, 14, 4), 1, QPoint());
    cv::Mat rgba = im.toRGBA();
    QImage q = im.toQImage();
    // This format is not premultiplied, so colours stay exact even where the random alpha is low.
    ASSERT_EQ(q.format(), QImage::Format_ARGB32);
    ASSERT_EQ(q.size(), QSize(21, 14));
    cv::Mat back = CvUtils::qImageToMat(q);
    EXPECT_EQ(cv::norm(rgba, back, cv::NORM_INF), 0.0);
}

// The planes are built and rebuilt in row bands, by the fused vector rows where the processor has
// them and by the plain passes otherwise: every size must give exactly what one whole pyramid step
// and a plain per-pixel pass give.
class ESTImagePasses : public testing::TestWithParam<bool>
{
protected:
    // The switch is global, so TearDown turns it back on even after a failed assertion; otherwise
    // later tests would run on the plain passes.
    void SetUp() override { Rgba8Pyramid::setEnabled(GetParam()); }
    void TearDown() override { Rgba8Pyramid::setEnabled(true); }
};

TEST_P(ESTImagePasses, BandedBuildAndRebuildEqualWholePlanePasses)
{
    // Widths and heights on both sides of the vector steps, odd and even.
    const cv::Size sizes[] = {{5, 3},   {37, 41},  {64, 17},   {333, 1000}, {1001, 777}, {2, 2000},
                              {1200, 801}, {64, 4}, {65, 5},   {95, 6},     {127, 7},    {129, 9}};
    for (const cv::Size &sz : sizes) {
        SCOPED_TRACE(testing::Message() << sz.width << "x" << sz.height);
        const cv::Mat src = noiseRGBA(sz.width, sz.height, unsigned(sz.area()));
        cv::Mat smooth;
        // Blurred noise adds gentle gradients to the raw noise, so small colour differences are
        // covered as well as large ones.
        cv::GaussianBlur(src, smooth, cv::Size(5, 5), 1.5);
        // Channels at 0 or 255 only: the largest colour differences, clipped on the way back.
        cv::Mat extreme = src > 127;
        for (const cv::Mat &in : {src, smooth, extreme}) {
            const ESTImage im(in, 1, QPoint());
            cv::Mat half;
            // The reference takes one step over the whole plane. Size rounding and border mode
            // must match the image's own, or the edge pixels would differ.
            cv::pyrDown(in, half, cv::Size((in.cols + 1) / 2, (in.rows + 1) / 2), cv::BORDER_REFLECT_101);
            EXPECT_EQ(cv::norm(im.halfRGBA(), half, cv::NORM_INF), 0);
            cv::Mat y(in.size(), CV_8UC1);
            for (int r = 0; r < in.rows; ++r)
                for (int c = 0; c < in.cols; ++c) {
                    const cv::Vec4b p = in.at<cv::Vec4b>(r, c);
                    y.at<uchar>(r, c) = uchar((14 * p[0] + 46 * p[1] + 4 * p[2]) >> 6);
                }
            EXPECT_EQ(cv::norm(im.fullY(), y, cv::NORM_INF), 0);

            cv::Mat up;
            cv::pyrUp(half, up, in.size(), cv::BORDER_REFLECT_101);
            cv::Mat expect = up.clone();
            for (int r = 0; r < in.rows; ++r)
                for (int c = 0; c < in.cols; ++c) {
                    const cv::Vec4b u = up.at<cv::Vec4b>(r, c);
                    // This is the luma of the upsampled colour, not of the source; the differences
                    // are taken against it and then added to the full-resolution luma.
                    const int yh = (14 * u[0] + 46 * u[1] + 4 * u[2]) >> 6, yv = y.at<uchar>(r, c);
                    const int dR = u[0] - yh, dB = u[2] - yh;
                    // The factors are 14 / 46 and 4 / 46: green moves against red and blue so that
                    // the weighted sum, and with it the luma, stays put. With dR = 46 and dB = 0,
                    // green drops by 14.
                    const float g = float(yv) - float(dR) * 0.3043478f - float(dB) * 0.08695652f;
                    expect.at<cv::Vec4b>(r, c) = cv::Vec4b(cv::saturate_cast<uchar>(yv + dR),
                                                           cv::saturate_cast<uchar>(int(std::nearbyint(g))),
                                                           cv::saturate_cast<uchar>(yv + dB), u[3]);
                }
            EXPECT_EQ(cv::norm(im.toRGBA(), expect, cv::NORM_INF), 0);
            const QImage q = im.toQImage();
            // The matrix only wraps the QImage's memory, so q must outlive it, and the stride has
            // to come from bytesPerLine().
            const cv::Mat qm(q.height(), q.width(), CV_8UC4, const_cast<uchar *>(q.constBits()),
                             size_t(q.bytesPerLine()));
            cv::Mat qRGBA;
            // On a little-endian machine ARGB32 lies in memory as B, G, R, A, hence the swap
            // before comparing.
            cv::cvtColor(qm, qRGBA, cv::COLOR_BGRA2RGBA);
            EXPECT_EQ(cv::norm(qRGBA, expect, cv::NORM_INF), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FusedAndPlain, ESTImagePasses, testing::Bool());

TEST(ESTImage, RegionToRGBAEqualsTheWholeImageCut)
{
    const cv::Size sizes[] = {{37, 29}, {40, 30}, {7, 5}, {64, 3}};
    for (const cv::Size &sz : sizes) {
        cv::Mat src(sz, CV_8UC4);
        cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
        const ESTImage im(src, 1, QPoint());
        const cv::Mat whole = im.toRGBA();
        // The list covers the whole image, corners, an interior part and odd starting points; the
        // last rectangle reaches past the right edge.
        const cv::Rect rects[] = {{0, 0, sz.width, sz.height}, {0, 0, 3, 2},
                                  {sz.width - 5, sz.height - 2, 5, 2}, {sz.width / 3, sz.height / 3, 4, 3},
                                  {1, 1, sz.width - 2, sz.height - 1}, {sz.width - 1, 0, 9, 9}};
        for (const cv::Rect &r0 : rects) {
            // The call below gets the unclipped rectangle, while the expected cut is clipped here:
            // for the 37x29 image, 9x9 at x = 36 becomes 1 wide and 9 high.
            const cv::Rect r = r0 & cv::Rect(0, 0, sz.width, sz.height);
            SCOPED_TRACE(testing::Message() << sz << " " << r);
            const cv::Mat part = im.toRGBA(r0);
            ASSERT_EQ(part.size(), r.size());
            EXPECT_EQ(cv::norm(part, whole(r), cv::NORM_INF), 0.0);
        }
    }
    cv::Mat grey(9, 11, CV_8UC1, cv::Scalar(77));
    const ESTImage g(grey, 1, QPoint());
    EXPECT_EQ(cv::norm(g.toRGBA(cv::Rect(2, 3, 4, 5)), g.toRGBA()(cv::Rect(2, 3, 4, 5)), cv::NORM_INF), 0.0);
    // The rectangle lies wholly outside the 11x9 image, which gives an empty matrix.
    EXPECT_TRUE(g.toRGBA(cv::Rect(20, 20, 4, 4)).empty());
}

TEST(ESTImage, GreyToRGBACopiesLumaWithOpaqueAlpha)
{
    cv::Mat y(3, 4, CV_8UC1);
    cv::randu(y, 0, 256);
    cv::Mat out = ESTImage(y, 1, QPoint()).toRGBA();
    ASSERT_EQ(out.type(), CV_8UC4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const uchar v = y.at<uchar>(r, c);
            EXPECT_EQ(out.at<cv::Vec4b>(r, c), cv::Vec4b(v, v, v, 255));
        }
}

TEST(ESTImage, LiveCountersFollowPayloads)
{
    // Counts are taken relative to this start, so payloads still alive elsewhere do not disturb
    // the test.
    const int count0 = ESTImageData::liveCount();
    const float bytes0 = ESTImageData::liveBytes();
    {
        ESTImage colour(flatRGBA(10, 10, cv::Scalar::all(1)), 1, QPoint());
        ESTImage grey(cv::Mat(10, 10, CV_8UC1, cv::Scalar(1)), 1, QPoint());
        ESTImage copy = colour;
        EXPECT_EQ(ESTImageData::liveCount(), count0 + 2);
        // The colour image holds 100 luma bytes and 5 * 5 * 4 = 100 colour bytes, the grey one 100
        // more; the copy shares its payload and adds nothing.
        EXPECT_FLOAT_EQ(ESTImageData::liveBytes(), bytes0 + 300.0f);
    }
    EXPECT_EQ(ESTImageData::liveCount(), count0);
    EXPECT_FLOAT_EQ(ESTImageData::liveBytes(), bytes0);
}

TEST(CvUtils, QImageToMat)
{
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(16, 32, 48, 255));
    // An alpha of 4 would spoil the small colour values if the conversion premultiplied them.
    argb.setPixel(1, 0, qRgba(1, 2, 3, 4));
    cv::Mat m = CvUtils::qImageToMat(argb);
    ASSERT_EQ(m.type(), CV_8UC4);
    EXPECT_EQ(m.at<cv::Vec4b>(0, 0), cv::Vec4b(16, 32, 48, 255));
    EXPECT_EQ(m.at<cv::Vec4b>(0, 1), cv::Vec4b(1, 2, 3, 4));

    QImage indexed(4, 4, QImage::Format_Indexed8);
    EXPECT_TRUE(CvUtils::qImageToMat(indexed).empty());
    EXPECT_TRUE(CvUtils::qImageToMat(QImage()).empty());
}

TEST(CvUtils, MergeAndSplitRoundTrip)
{
    std::vector<cv::Mat> planes;
    // The planes hold 1000, 2000 and 3000, so a changed channel order would show in the merged
    // pixel.
    for (int k = 0; k < 3; ++k)
        planes.emplace_back(4, 5, CV_16UC1, cv::Scalar(1000 * (k + 1)));
    cv::Mat merged;
    CvUtils::merge(planes, merged);
    ASSERT_EQ(merged.type(), CV_16UC3);
    EXPECT_EQ(merged.at<cv::Vec3w>(3, 4), cv::Vec3w(1000, 2000, 3000));
    std::vector<cv::Mat> back;
    CvUtils::split(merged, back);
    ASSERT_EQ(back.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(cv::norm(back[size_t(k)], planes[size_t(k)], cv::NORM_INF), 0.0);

    // Unsupported first-plane type leaves out unchanged.
    cv::Mat keep(1, 1, CV_8UC1, cv::Scalar(5));
    CvUtils::merge({cv::Mat(2, 2, CV_16SC1)}, keep);
    EXPECT_EQ(keep.at<uchar>(0, 0), 5);
}

// Full-size matrices reuse a freed buffer of the same size; the idle buffers stay within their
// bound, and small matrices are not kept.
TEST(LargeMatAllocator, RecyclesSameSizeBuffersWithinTheBound)
{
    LargeMatAllocator *pool = LargeMatAllocator::instance();
    // The pool is shared by the process, so buffers left idle by earlier tests must go before
    // exact byte counts make sense.
    pool->releaseIdle();
    const uchar *first;
    {
        cv::Mat a = CvUtils::largeMat(2000, 1500, CV_8UC4); // 12 MB
        first = a.data;
        a.setTo(cv::Scalar::all(7));
    }
    EXPECT_EQ(pool->idleBytes(), size_t(2000) * 1500 * 4);
    {
        cv::Mat b = CvUtils::largeMat(2000, 1500, CV_8UC4);
        // The same address shows that the freed buffer was handed out again; while in use it no
        // longer counts as idle.
        EXPECT_EQ(b.data, first);
        EXPECT_EQ(pool->idleBytes(), 0u);
        // This matrix has only 40000 bytes. After the scope the idle count equals the large buffer
        // alone, so the small one was not kept.
        cv::Mat c = CvUtils::largeMat(100, 100, CV_8UC4);
        EXPECT_EQ(c.total(), 10000u);
    }
    EXPECT_EQ(pool->idleBytes(), size_t(2000) * 1500 * 4);
    {
        std::vector<cv::Mat> many;
        // All forty stay alive until the scope ends, so none can reuse another's buffer, and about
        // 245 MB is then freed in one go.
        for (int i = 0; i < 40; ++i)
            many.push_back(CvUtils::largeMat(1000 + i, 1500, CV_8UC4)); // about 6 MB each, all sizes apart
    }
    EXPECT_LE(pool->idleBytes(), LargeMatAllocator::kIdleLimit);
    // The lower bound rules out a pool that drops everything once the limit is reached.
    EXPECT_GT(pool->idleBytes(), LargeMatAllocator::kIdleLimit / 2);
    pool->releaseIdle();
    EXPECT_EQ(pool->idleBytes(), 0u);
}
