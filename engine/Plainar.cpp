/*
 * Flattens small detail in the first three planes of an 8-bit four-channel image and passes the
 * fourth through unchanged. proc splits the image, runs simplifyPlane on the three planes in
 * parallel and merges the result. Each plane is optionally sharpened, then goes through area
 * openings of growing size, on the plane itself for small bright regions and on its inverse for
 * small dark ones.
 */
#include "Plainar.h"
#include "KvLog.h"

#include "AreaOpening.h"
#include "CvUtils.h"

#include <QDebug>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int minValue(const cv::Mat &m)
{
    double v;
    cv::minMaxLoc(m, &v);
    return int(v);
}

// Each pixel moves to G or F, whichever is nearer; a tie goes to G.
void toggle(cv::Mat &channel, const cv::Mat &G, const cv::Mat &F)
{
    for (int y = 0; y < channel.rows; ++y) {
        uchar *c = channel.ptr<uchar>(y);
        const uchar *g = G.ptr<uchar>(y), *f = F.ptr<uchar>(y);
        for (int x = 0; x < channel.cols; ++x) {
            const int e = g[x] - c[x], d = c[x] - f[x];
            c[x] = e <= d ? g[x] : f[x];
        }
    }
}

} // namespace

Plainar::Plainar() : numOfPass(3), pass(2.0) {}

Plainar::~Plainar() = default;

void Plainar::sharpen(cv::Mat &channel, float amount)
{
    // The whole part counts 3x3 dilate and erode steps; the fraction blends in one more. An amount
    // of 2.3 toggles against the 5x5 maximum and minimum, then mixes 0.7 of that with 0.3 of a
    // further toggle against 7x7.
    const int n = int(amount);
    const float f = amount - float(n);
    if (n <= 0 && double(f) <= 0.06)
        return;
    cv::Mat G = channel.clone(), F = channel.clone();
    // Beyond the image size further steps change nothing.
    const int steps = std::min(n, std::max(channel.rows, channel.cols));
    for (int i = 0; i < steps; ++i) {
        cv::dilate(G, G, cv::Mat());
        cv::erode(F, F, cv::Mat());
    }
    toggle(channel, G, F);
    if (f > 0.06f) {
        const cv::Mat T = channel.clone();
        cv::dilate(G, G, cv::Mat());
        cv::erode(F, F, cv::Mat());
        toggle(channel, G, F);
        cv::addWeighted(T, 1.0 - double(f), channel, double(f), 0.0, channel);
    }
}

void Plainar::areaOpen(cv::Mat &channel, int area)
{
    if (area <= 1)
        return;
    cv::Mat out;
    AreaOpening op(area);
    // The opening works on a copy, so the plane keeps its values if apply fails.
    if (op.apply(channel.clone(), out))
        out.copyTo(channel);
}

void Plainar::simplifyPlane(cv::Mat &plane, cv::Mat &scratch) const
{
    if (double(sharpenAmount) > 0.01)
        sharpen(plane, sharpenAmount);
    // Starts small so that the last pass reaches size: size 100, pass 2 and three passes give
    // areas 25, 50 and 100. A starting value of 1 or less runs no pass at all.
    float J = float(double(float(size)) / std::pow(pass, double(numOfPass - 1)));
    for (int i = 0; i < numOfPass && J > 1.f; ++i) {
        // Rounds to nearest, with an exact half going down: 12.5 becomes 12.
        const int K = int(J + 0.49f);

        // The plane is shifted so its minimum is 0 for the opening, then shifted back. Subtracting
        // the minimum cannot clip.
        const int v = minValue(plane);
        cv::subtract(plane, cv::Scalar(v), plane);
        areaOpen(plane, K);
        cv::add(plane, cv::Scalar(v), plane);

        // 255 minus the plane turns dark regions into bright ones for the same opening; the second
        // inversion below restores the polarity.
        scratch.setTo(cv::Scalar(255));
        cv::subtract(scratch, plane, scratch);
        const int w = minValue(scratch);
        cv::subtract(scratch, cv::Scalar(w), scratch);
        areaOpen(scratch, K);
        cv::add(scratch, cv::Scalar(w), scratch);
        plane.setTo(cv::Scalar(255));
        cv::subtract(plane, scratch, plane);

        J *= float(pass);
    }
}

bool Plainar::proc(const cv::Mat &in, cv::Mat &out)
{
    if (in.type() != CV_8UC4 || in.empty())
        return false;
    std::vector<cv::Mat> planes;
    CvUtils::split(in, planes);
    qCDebug(lcEngine).nospace() << "Plainar size:" << size << " pass:" << pass << " numOfPass:" << numOfPass;

    // The colour planes are independent: one scratch plane each, run side by side.
    std::vector<cv::Mat> scratch(3);
    for (cv::Mat &s : scratch)
        s.create(in.size(), CV_8U);
    cv::parallel_for_(cv::Range(0, 3), [&](const cv::Range &r) {
        for (int c = r.start; c < r.end; ++c)
            simplifyPlane(planes[size_t(c)], scratch[size_t(c)]);
    });
    CvUtils::merge(planes, out);
    return true;
}
