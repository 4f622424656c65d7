#pragma once

#include <opencv2/core.hpp>

// Flattens the colour channels of an 8-bit RGBA image into regions of even tone: optional shock
// sharpening, then passes of area opening and closing with growing area thresholds.
class Plainar
{
public:
    Plainar();
    virtual ~Plainar();

    // out receives a new 8-bit RGBA image; alpha passes through. False only for input that is not 8-bit RGBA.
    bool proc(const cv::Mat &in, cv::Mat &out);

    static void sharpen(cv::Mat &channel, float amount);
    // Area opening in place (channel minimum 0); no change when area <= 1 or memory runs out.
    static void areaOpen(cv::Mat &channel, int area);

    int numOfPass;
    int size = 0;
    float sharpenAmount = 0.f;
    double pass;

private:
    void simplifyPlane(cv::Mat &plane, cv::Mat &scratch) const;
};
