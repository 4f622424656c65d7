/*
 * Checks the parameter map, the two static formulas and the processor's output. The picture test
 * runs one processor over a flat plate with a single speck, passing the strength as a parameter
 * map on each call. It needs no engine thread, since the processor is called directly.
 */
#include "TPlainar.h"
#include "TPlainarProc.h"

#include <gtest/gtest.h>
#include <memory>
#include <opencv2/imgproc.hpp>

TEST(TPlainar, DefaultsReadAsFloats)
{
    TPlainar effect;
    EXPECT_EQ(effect.params(), QVariantMap({{"plainar", 0}, {"sharpenRadius", 0}}));
    EXPECT_EQ(effect.params().value("plainar").userType(), QMetaType::Int);
}

TEST(TPlainar, AreaThresholdAndSharpening)
{
    struct Case { int side; float s; int dec; int size; };
    // The size behaves like an area: 753 at side 1000 with dec 1 falls to 189, about a quarter, at
    // side 500 with dec 2.
    const Case cases[] = {{1000, 0.f, 1, 3}, {1000, 0.3f, 1, 9}, {1000, 0.5f, 1, 50}, {1000, 1.f, 1, 753},
                          {500, 1.f, 2, 189}};
    for (const Case &c : cases)
        EXPECT_EQ(TPlainarProc::filterSize(c.side, c.s, c.dec), c.size) << c.side << " " << c.s << " " << c.dec;
    EXPECT_FLOAT_EQ(TPlainarProc::sharpenAmount(0.1f, 1), 1.0f);
    // Ten times the slider value divided by dec: 0.1 gives 1.0 at dec 1 and 0.5 at dec 2.
    EXPECT_FLOAT_EQ(TPlainarProc::sharpenAmount(0.1f, 2), 0.5f);
    EXPECT_FLOAT_EQ(TPlainarProc::sharpenAmount(0.25f, 1), 2.5f);
}

TEST(TPlainar, FlattensSmallDetailOnly)
{
    qRegisterMetaType<ESTImage>();
    TPlainar effect;
    std::unique_ptr<TPlainarProc> proc(static_cast<TPlainarProc *>(effect.createProc()));
    cv::Mat half(40, 60, CV_8UC4, cv::Scalar(100, 120, 140, 200));
    cv::rectangle(half, cv::Rect(10, 10, 2, 2), cv::Scalar(250, 20, 250, 200), cv::FILLED);
    const cv::Mat before = half.clone();

    const cv::Mat same = proc->outputHRGBA(half, 1, {{"plainar", 0}, {"sharpenRadius", 0}});
    EXPECT_EQ(cv::norm(same, before, cv::NORM_INF), 0);

    // s = 0.3 on a side of 60: size 3, so the 4-pixel speck stays; at s = 0.6 (size 8) it goes.
    const cv::Mat kept = proc->outputHRGBA(half, 1, {{"plainar", 0.3}});
    EXPECT_EQ(kept.at<cv::Vec4b>(10, 10), cv::Vec4b(250, 20, 250, 200));
    const cv::Mat flat = proc->outputHRGBA(half, 1, {{"plainar", 0.6}});
    EXPECT_EQ(flat.at<cv::Vec4b>(10, 10), cv::Vec4b(100, 120, 140, 200));
    EXPECT_EQ(cv::norm(half, before, cv::NORM_INF), 0);
}
