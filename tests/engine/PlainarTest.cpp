/*
 * Tests a filter that flattens small bright and dark spots in the colour channels of an image, and
 * its sharpening step. The static functions change one 8-bit plane in place, while proc reads a
 * four-channel image, writes a separate one and carries alpha over. Area opening is compared with
 * a brute-force version, and sharpening with neighbourhood loops written out here. The last test
 * runs in a child process, because its memory limit would otherwise hit the rest of the run.
 */
#include "AreaOpening.h"
#include "AreaOpeningReference.h"
#include "Plainar.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The upper bound is exclusive: levels = 4 gives values 0 to 3 and so many equal neighbours.
// Blurring joins pixels into larger regions.
cv::Mat randomPlane(int rows, int cols, int levels, unsigned seed, int smooth)
{
    cv::Mat m(rows, cols, CV_8U);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, levels);
    if (smooth > 1)
        cv::blur(m, m, cv::Size(smooth, smooth));
    return m;
}

// Flat plane of 100 with a bright (200) and a dark (20) spot of the given pixel counts.
cv::Mat spots(int bright, int dark)
{
    cv::Mat m(24, 32, CV_8U, cv::Scalar(100));
    for (int i = 0; i < bright; ++i)
        m.at<uchar>(6, 6 + i) = 200;
    for (int i = 0; i < dark; ++i)
        m.at<uchar>(16, 20 + i) = 20;
    return m;
}

// Random alpha makes a change to that channel visible.
cv::Mat rgba(const cv::Mat &plane, unsigned alphaSeed)
{
    cv::Mat alpha(plane.size(), CV_8U);
    cv::RNG(alphaSeed).fill(alpha, cv::RNG::UNIFORM, 0, 256);
    cv::Mat out;
    cv::merge(std::vector<cv::Mat>{plane, plane, plane, alpha}, out);
    return out;
}

} // namespace

// A spot goes only if it has fewer than K pixels: 2 pixels survive K = 2 and vanish at K = 3, and
// K = 1 removes nothing.
TEST(Plainar, AreaOpeningRemovesBrightSpotsBelowTheThreshold)
{
    struct Case { int spot, K; bool removed; };
    const Case cases[] = {{1, 2, true}, {2, 2, false}, {2, 3, true}, {4, 5, true}, {5, 5, false}, {3, 1, false}};
    for (const Case &c : cases) {
        cv::Mat plane = spots(c.spot, 0);
        cv::subtract(plane, cv::Scalar(100), plane);  // minimum 0
        Plainar::areaOpen(plane, c.K);
        EXPECT_EQ(plane.at<uchar>(6, 6) == 0, c.removed) << "spot " << c.spot << " K " << c.K;
    }
}

TEST(Plainar, AreaOpeningMatchesBruteForce)
{
    struct Case { int rows, cols, levels, smooth, K; };
    // The last case sets K to the pixel count of the plane, 20 * 20 = 400, so a bright region
    // survives only if it fills the image.
    const Case cases[] = {
        {30, 40, 4, 1, 2}, {30, 40, 4, 1, 5}, {33, 27, 256, 1, 3}, {33, 27, 256, 3, 10},
        {40, 40, 16, 3, 50}, {17, 50, 256, 5, 7}, {1, 64, 8, 1, 3}, {20, 20, 2, 1, 400},
    };
    unsigned seed = 1;
    for (const Case &c : cases) {
        const cv::Mat in = randomPlane(c.rows, c.cols, c.levels, seed++, c.smooth);
        cv::Mat out;
        AreaOpening op(c.K);
        ASSERT_TRUE(op.apply(in, out));
        EXPECT_EQ(cv::norm(out, bruteAreaOpening(in, c.K), cv::NORM_INF), 0.0)
            << c.cols << "x" << c.rows << " levels " << c.levels << " K " << c.K;
    }
}

TEST(Plainar, PassesOpenAndCloseAtTheirThresholds)
{
    // size 5: thresholds 1.25, 2.5, 5 give K = 1, 2, 5.
    struct Case { int size, bright, dark; bool removed; };
    const Case cases[] = {{5, 1, 1, true}, {5, 4, 4, true}, {5, 5, 5, false}, {4, 1, 1, false}, {20, 19, 19, true}};
    for (const Case &c : cases) {
        const cv::Mat plane = spots(c.bright, c.dark);
        const cv::Mat in = rgba(plane, 7);
        Plainar p;
        p.size = c.size;
        cv::Mat out;
        ASSERT_TRUE(p.proc(in, out));
        ASSERT_EQ(out.type(), CV_8UC4);
        std::vector<cv::Mat> ch;
        cv::split(out, ch);
        // The bright spot tests the opening and the dark one the closing; once removed, both take
        // the background value 100.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ch[size_t(i)].at<uchar>(6, 6) == 100, c.removed) << "size " << c.size << " bright " << c.bright;
            EXPECT_EQ(ch[size_t(i)].at<uchar>(16, 20) == 100, c.removed) << "size " << c.size << " dark " << c.dark;
            EXPECT_EQ(ch[size_t(i)].at<uchar>(0, 0), 100);
        }
        std::vector<cv::Mat> inCh;
        cv::split(in, inCh);
        EXPECT_EQ(cv::norm(ch[3], inCh[3], cv::NORM_INF), 0.0);
        if (!c.removed) {
            EXPECT_EQ(cv::norm(ch[0], plane, cv::NORM_INF), 0.0);
        }
    }
}

TEST(Plainar, ConstantPlanesAndAlphaPassUnchanged)
{
    const cv::Mat in = rgba(cv::Mat(20, 30, CV_8U, cv::Scalar(77)), 3);
    Plainar p;
    p.size = 40;
    cv::Mat out;
    ASSERT_TRUE(p.proc(in, out));
    EXPECT_EQ(cv::norm(out, in, cv::NORM_INF), 0.0);
    EXPECT_NE(out.data, in.data);

    Plainar q;
    cv::Mat none;
    // Three channels are refused with false, and the output must stay unallocated.
    EXPECT_FALSE(q.proc(cv::Mat(4, 4, CV_8UC3), none));
    EXPECT_TRUE(none.empty());
}

// The amount counts toggle steps: 0.05 does nothing, 1.0 makes one step, and 1.5 averages the
// results of the first and second.
TEST(Plainar, ShockSharpening)
{
    const cv::Mat in = randomPlane(16, 20, 256, 11, 3);
    cv::Mat a = in.clone();
    Plainar::sharpen(a, 0.05f);
    EXPECT_EQ(cv::norm(a, in, cv::NORM_INF), 0.0);

    // One 3x3 toggle step: each pixel moves to its neighbourhood maximum or minimum, whichever is
    // nearer (ties to the maximum); pixels outside the image take no part.
    cv::Mat one(in.size(), CV_8U);
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x) {
            int mx = 0, mn = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy < 0 || xx < 0 || yy >= in.rows || xx >= in.cols)
                        continue;
                    mx = std::max(mx, int(in.at<uchar>(yy, xx)));
                    mn = std::min(mn, int(in.at<uchar>(yy, xx)));
                }
            const int v = in.at<uchar>(y, x);
            one.at<uchar>(y, x) = uchar(mx - v <= v - mn ? mx : mn);
        }
    cv::Mat b = in.clone();
    Plainar::sharpen(b, 1.0f);
    EXPECT_EQ(cv::norm(b, one, cv::NORM_INF), 0.0);

    // 1.5 lies halfway between the one-step result and the next step.
    cv::Mat c = in.clone();
    Plainar::sharpen(c, 1.5f);
    EXPECT_NE(cv::norm(c, one, cv::NORM_INF), 0.0);
    // The second step compares the one-step result with extremes of the original image, not of
    // that result. Two passes with the default 3x3 element cover a 5x5 neighbourhood.
    cv::Mat g, f, two(in.size(), CV_8U);
    cv::dilate(in, g, cv::Mat(), cv::Point(-1, -1), 2);
    cv::erode(in, f, cv::Mat(), cv::Point(-1, -1), 2);
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x) {
            const int v = one.at<uchar>(y, x), mx = g.at<uchar>(y, x), mn = f.at<uchar>(y, x);
            two.at<uchar>(y, x) = uchar(mx - v <= v - mn ? mx : mn);
            // The average can end in .5, so rounding either way is accepted.
            EXPECT_NEAR(c.at<uchar>(y, x), (v + two.at<uchar>(y, x)) / 2.0, 0.5 + 1e-9);
        }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, Clang answers through __has_feature. That call sits in a
// nested condition because a preprocessor without it could not parse it.
#define KV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN 1
#endif
#endif

#ifndef KV_ASAN
namespace {

// Child process: areaOpen on a 3000x3000 plane with 64 MB of address space to spare.
void openWithLittleMemory()
{
    // Keeps OpenCV on this thread, so no worker needs memory once the limit holds. Both planes are
    // also allocated before it.
    cv::setNumThreads(0);
    cv::Mat plane = randomPlane(3000, 3000, 256, 5, 1);
    const cv::Mat orig = plane.clone();
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f || fscanf(f, "%ld %ld", &pages, &resident) != 2)
        _exit(2);
    fclose(f);
    // The limit is the present size of the process plus 67,108,864 bytes. With 9,000,000 pixels,
    // tables of 8 bytes per pixel would already exceed that.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
    Plainar::areaOpen(plane, 5);
    // Exit code 0 means unchanged, 1 changed and 2 a failed setup. _exit skips exit handlers,
    // which would otherwise run under the limit.
    _exit(cv::norm(plane, orig, cv::NORM_INF) == 0.0 ? 0 : 1);
}

} // namespace

// Without memory for the tree tables the channel stays as it was (not under AddressSanitizer,
// which cannot run with a limited address space).
TEST(PlainarDeathTest, AllocationFailureLeavesTheChannel)
{
    // This style starts the test program afresh for the child instead of only forking, so threads
    // of the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}
#endif
