#include "SpotHealFill.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/xphoto.hpp>

namespace {

const int kCloneErosion = 3; // what seamlessClone takes off its mask
const int kEdge = kCloneErosion + 3; // pixels of the given image never written

const int kInpaintContext = 16; // pixels of context around a stroke for the inpainting

cv::Mat grown(const cv::Mat &mask, int r)
{
    cv::Mat out;
    cv::dilate(mask, out, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
    return out;
}

} // namespace

int SpotHealFill::ringWidth(const cv::Size &box)
{
    return std::clamp(std::min(box.width, box.height) / 3, 3, 12);
}

int SpotHealFill::searchMargin(const cv::Size &box)
{
    return std::clamp(std::max(box.width, box.height), 24, 96) + ringWidth(box) + kEdge;
}

void SpotHealFill::inpaint(cv::Mat &bgr, const cv::Mat &mask)
{
    const cv::Rect box = cv::boundingRect(mask);
    if (box.empty())
        return;
    // The stroke with some context around it is enough for the inpainting.
    const int m = kInpaintContext;
    const cv::Rect crop = cv::Rect(box.x - m, box.y - m, box.width + 2 * m, box.height + 2 * m)
        & cv::Rect(0, 0, bgr.cols, bgr.rows);
    cv::Mat out;
    cv::xphoto::inpaint(bgr(crop), ~mask(crop), out, cv::xphoto::INPAINT_FSR_FAST);
    out.copyTo(bgr(crop), mask(crop));
}

bool SpotHealFill::findPatch(const cv::Mat &bgr, const cv::Mat &region, const cv::Mat &ring, cv::Point &shift)
{
    const cv::Rect t = cv::boundingRect(ring);
    const cv::Rect r = cv::boundingRect(region);
    if (t.empty() || t.width >= bgr.cols || t.height >= bgr.rows)
        return false;
    cv::Mat img;
    bgr.convertTo(img, CV_32F, 1.0, -128.0);
    cv::Mat m;
    ring(t).convertTo(m, CV_32F, 1.0 / 255.0);
    const double n = cv::sum(m)[0];
    if (n < 1)
        return false;
    std::vector<cv::Mat> ch;
    cv::split(img, ch);
    // Per shift: the sum of squared differences over the ring, less most of the part a constant
    // offset explains (the blending corrects an offset), by correlations with the ring.
    cv::Mat score, a, b, s1;
    double flat = 0; // what a flat fill leaves: the ring's own variance
    for (int c = 0; c < 3; ++c) {
        const cv::Mat tc = ch[c](t);
        const double st = cv::sum(tc.mul(m))[0], st2 = cv::sum(tc.mul(tc).mul(m))[0];
        flat += st2 - st * st / n;
        cv::matchTemplate(ch[c].mul(ch[c]), m, a, cv::TM_CCORR);
        cv::matchTemplate(ch[c], tc.mul(m), b, cv::TM_CCORR);
        cv::matchTemplate(ch[c], m, s1, cv::TM_CCORR);
        s1 -= st;
        cv::Mat part = a - 2.0 * b + st2 - 0.8 * s1.mul(s1) / n;
        if (score.empty())
            score = part;
        else
            score += part;
    }
    double best = -1;
    for (int y = 0; y < score.rows; ++y) {
        const float *row = score.ptr<float>(y);
        for (int x = 0; x < score.cols; ++x) {
            const cv::Point v(x - t.x, y - t.y);
            // The source must lie clear of the stroke.
            if (std::abs(v.x) < r.width && std::abs(v.y) < r.height)
                continue;
            const double s = row[x] * (1.0 + 0.15 * std::hypot(v.x, v.y) / std::max(t.width, t.height));
            if (best < 0 || s < best) {
                best = s;
                shift = v;
            }
        }
    }
    return best >= 0 && best < flat;
}

cv::Mat SpotHealFill::heal(cv::Mat &bgr, const cv::Mat &mask)
{
    // Nothing is written near the edge of the image given.
    const cv::Rect inner(kEdge, kEdge, bgr.cols - 2 * kEdge, bgr.rows - 2 * kEdge);
    cv::Mat keep = cv::Mat::zeros(mask.size(), CV_8UC1);
    if (inner.width > 0 && inner.height > 0)
        keep(inner).setTo(255);
    const cv::Mat region = mask & keep;
    const cv::Rect box = cv::boundingRect(region);
    if (box.empty())
        return region;
    // seamlessClone takes its source from the mask shrunk by three pixels: the blended mask is the
    // stroke grown by that much, and only the stroke is written.
    const cv::Mat blend = grown(region, kCloneErosion) & keep;
    cv::Mat ring = grown(blend, ringWidth(box.size()));
    ring &= ~blend;
    cv::Point v;
    const cv::Rect rb = cv::boundingRect(blend);
    // The blended box made odd-sized, so that its centre is a whole pixel (seamlessClone places the
    // box around the given centre), in the destination and in the source.
    const cv::Rect dstBox(rb.x, rb.y, rb.width | 1, rb.height | 1);
    const cv::Rect all(0, 0, bgr.cols, bgr.rows);
    if (!findPatch(bgr, blend, ring, v) || ((dstBox + v) & all) != dstBox + v || (dstBox & all) != dstBox) {
        inpaint(bgr, region);
        return region;
    }
    const cv::Rect srcBox = dstBox + v;
    cv::Mat srcMask = cv::Mat::zeros(mask.size(), CV_8UC1);
    blend(rb).copyTo(srcMask(rb + v));
    srcMask.at<uchar>(srcBox.y, srcBox.x) = 255;
    srcMask.at<uchar>(srcBox.y + srcBox.height - 1, srcBox.x + srcBox.width - 1) = 255;
    const cv::Point centre(dstBox.x + dstBox.width / 2, dstBox.y + dstBox.height / 2);
    cv::Mat out;
    cv::seamlessClone(bgr, bgr, srcMask, centre, out, cv::NORMAL_CLONE);
    out.copyTo(bgr, region);
    return region;
}
