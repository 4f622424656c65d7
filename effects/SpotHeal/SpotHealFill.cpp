#include "SpotHealFill.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <opencv2/xphoto.hpp>
#include <vector>

namespace {

const int kEdge = 2; // pixels of the given image never written: each written pixel has neighbours
const int kCandidates = 6; // shifts of the reduced search refined at full resolution
const double kOffsetShare = 0.8; // share of a constant offset the score forgives (blending corrects it)
const double kDistancePenalty = 0.15; // per stroke size of distance between source and stroke
std::atomic<long> g_searches{0};

cv::Mat grown(const cv::Mat &mask, int r)
{
    cv::Mat out;
    cv::dilate(mask, out, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
    return out;
}

// Scale of the reduced search: about 20,000 pixels searched, the stroke at least six pixels wide.
int searchScale(const cv::Size &image, const cv::Rect &stroke)
{
    const int byArea = int(std::lround(std::sqrt(double(image.area()) / 20000.0)));
    const int byStroke = std::min(stroke.width, stroke.height) / 6;
    return std::max(1, std::min(byArea, byStroke));
}

// Ring scores of every shift on a (reduced) image, by correlations: per shift the sum of squared
// differences over the ring, less the forgiven share of a constant offset. img: CV_32FC3,
// m: ring weights (CV_32F) over the ring's box t.
cv::Mat scoreMap(const cv::Mat &img, const cv::Mat &m, const cv::Rect &t)
{
    const double n = cv::sum(m)[0];
    std::vector<cv::Mat> ch;
    cv::split(img, ch);
    cv::Mat score, a, b, s1;
    for (int c = 0; c < 3; ++c) {
        const cv::Mat tc = ch[c](t);
        const double st = cv::sum(tc.mul(m))[0], st2 = cv::sum(tc.mul(tc).mul(m))[0];
        cv::matchTemplate(ch[c].mul(ch[c]), m, a, cv::TM_CCORR);
        cv::matchTemplate(ch[c], tc.mul(m), b, cv::TM_CCORR);
        cv::matchTemplate(ch[c], m, s1, cv::TM_CCORR);
        s1 -= st;
        cv::Mat part = a - 2.0 * b + st2 - kOffsetShare * s1.mul(s1) / n;
        if (score.empty())
            score = part;
        else
            score += part;
    }
    return score;
}

// Exact ring score of shifts at full resolution.
class RingScore
{
public:
    RingScore(const cv::Mat &bgr, const cv::Mat &ring, const cv::Rect &t) : m_bgr(bgr), m_t(t)
    {
        for (int y = t.y; y < t.y + t.height; ++y) {
            const uchar *r = ring.ptr<uchar>(y);
            for (int x = t.x; x < t.x + t.width; ++x)
                if (r[x])
                    m_pts.push_back(cv::Point(x, y));
        }
        double s[3] = {0, 0, 0}, s2 = 0;
        for (const cv::Point &p : m_pts) {
            const uchar *px = bgr.ptr<uchar>(p.y) + 3 * p.x;
            for (int c = 0; c < 3; ++c) {
                s[c] += px[c];
                s2 += double(px[c]) * px[c];
            }
        }
        const double n = std::max<size_t>(1, m_pts.size());
        m_flat = s2 - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / n;
    }
    bool empty() const { return m_pts.empty(); }
    // What a flat fill leaves: the ring's own variance.
    double flat() const { return m_flat; }
    // Whether the ring's box moved by v lies inside the image.
    bool inside(const cv::Point &v) const
    {
        const cv::Rect s = m_t + v;
        return s.x >= 0 && s.y >= 0 && s.x + s.width <= m_bgr.cols && s.y + s.height <= m_bgr.rows;
    }
    double operator()(const cv::Point &v) const
    {
        long long s2 = 0, s[3] = {0, 0, 0};
        for (const cv::Point &p : m_pts) {
            const uchar *a = m_bgr.ptr<uchar>(p.y) + 3 * p.x;
            const uchar *b = m_bgr.ptr<uchar>(p.y + v.y) + 3 * (p.x + v.x);
            for (int c = 0; c < 3; ++c) {
                const int d = int(b[c]) - int(a[c]);
                s[c] += d;
                s2 += d * d;
            }
        }
        const double n = double(m_pts.size());
        const double offset = (double(s[0]) * s[0] + double(s[1]) * s[1] + double(s[2]) * s[2]) / n;
        return double(s2) - kOffsetShare * offset;
    }

private:
    const cv::Mat &m_bgr;
    cv::Rect m_t;
    std::vector<cv::Point> m_pts;
    double m_flat = 0;
};

// Candidate shifts from the ring scores on the image reduced f times, best first; none whose
// source overlaps the stroke.
std::vector<cv::Point> reducedCandidates(const cv::Mat &bgr, const cv::Mat &ring, const cv::Mat &region,
                                         const cv::Rect &t, int f)
{
    const cv::Size small(bgr.cols / f, bgr.rows / f);
    const cv::Rect used(0, 0, small.width * f, small.height * f);
    cv::Mat img, m;
    bgr(used).convertTo(img, CV_32F);
    ring(used).convertTo(m, CV_32F, 1.0 / 255.0);
    if (f > 1) {
        cv::resize(img, img, small, 0, 0, cv::INTER_AREA);
        cv::resize(m, m, small, 0, 0, cv::INTER_AREA);
    }
    const int x0 = t.x / f, y0 = t.y / f;
    const cv::Rect ts = cv::Rect(x0, y0, (t.x + t.width + f - 1) / f - x0, (t.y + t.height + f - 1) / f - y0) &
                        cv::Rect(0, 0, small.width, small.height);
    std::vector<cv::Point> out;
    if (ts.empty() || ts.width >= small.width || ts.height >= small.height || cv::sum(m(ts))[0] < 1)
        return out;
    cv::Mat score = scoreMap(img, m(ts).clone(), ts);
    // How much of the stroke's source would fall on the stroke grown by two reduced pixels, per
    // shift (at full resolution the source keeps two pixels away from the stroke).
    cv::Mat reg, near, overlap;
    region(used).convertTo(reg, CV_32F, 1.0 / 255.0);
    if (f > 1)
        cv::resize(reg, reg, small, 0, 0, cv::INTER_AREA);
    cv::threshold(reg, reg, 0.0, 1.0, cv::THRESH_BINARY);
    cv::dilate(reg, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::Mat reg8;
    reg.convertTo(reg8, CV_8U);
    const cv::Rect rs = cv::boundingRect(reg8);
    cv::matchTemplate(near, reg(rs), overlap, cv::TM_CCORR);
    const cv::Rect overlapRect(0, 0, overlap.cols, overlap.rows);
    const double scale = std::max(t.width, t.height);
    for (int y = 0; y < score.rows; ++y) {
        float *row = score.ptr<float>(y);
        for (int x = 0; x < score.cols; ++x) {
            const cv::Point v(x - ts.x, y - ts.y);
            const cv::Point o = rs.tl() + v;
            if (overlapRect.contains(o) && overlap.at<float>(o) > 0.5f)
                row[x] = std::numeric_limits<float>::max();
            else
                row[x] = float(row[x] * (1.0 + kDistancePenalty * f * std::hypot(v.x, v.y) / scale));
        }
    }
    for (int k = 0; k < kCandidates; ++k) {
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(score, &best, nullptr, &at, nullptr);
        if (best >= double(std::numeric_limits<float>::max()))
            break;
        out.push_back(cv::Point((at.x - ts.x) * f, (at.y - ts.y) * f));
        // Next candidates lie clear of this one.
        score(cv::Rect(at.x - 2, at.y - 2, 5, 5) & cv::Rect(0, 0, score.cols, score.rows))
            .setTo(std::numeric_limits<float>::max());
    }
    return out;
}

// Over-relaxation of h towards a harmonic function inside omega (values outside it fixed), at the
// rate for a region of the given width, until a sweep changes less than a hundredth of a level
// (or after maxIterations sweeps).
void relax(cv::Mat &h, const cv::Mat &omega, double width, int maxIterations)
{
    const float w = float(2.0 / (1.0 + std::sin(CV_PI / (width + 1.0))));
    for (int it = 0; it < maxIterations; ++it) {
        float change = 0;
        for (int y = 1; y + 1 < h.rows; ++y) {
            const uchar *o = omega.ptr<uchar>(y);
            cv::Vec3f *r = h.ptr<cv::Vec3f>(y);
            const cv::Vec3f *up = h.ptr<cv::Vec3f>(y - 1);
            const cv::Vec3f *dn = h.ptr<cv::Vec3f>(y + 1);
            for (int x = 1; x + 1 < h.cols; ++x) {
                if (!o[x])
                    continue;
                const cv::Vec3f d = ((r[x - 1] + r[x + 1] + up[x] + dn[x]) * 0.25f - r[x]) * w;
                r[x] += d;
                change = std::max({change, std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
            }
        }
        if (change < 0.01f)
            break;
    }
}

// Makes h harmonic inside omega (CV_32FC3; omega never on the border). A wide region starts from
// the solution on a grid of half the resolution, so the relaxation has only fine detail left.
const double kCoarseWidth = 8.0;

void harmonic(cv::Mat &h, const cv::Mat &omega)
{
    cv::Mat dist;
    cv::distanceTransform(omega, dist, cv::DIST_L2, 3);
    double deepest = 0;
    cv::minMaxLoc(dist, nullptr, &deepest);
    const double width = 2.0 * deepest + 1.0;
    const int maxIterations = 40 + int(8.0 * width);
    if (width > kCoarseWidth && h.rows >= 8 && h.cols >= 8) {
        // The coarse cells wholly inside omega are solved for; the others hold the mean of the
        // fixed values they cover (of all their values where they cover none).
        const cv::Size half((h.cols + 1) / 2, (h.rows + 1) / 2);
        cv::Mat fixedW, known, all;
        omega.convertTo(fixedW, CV_32F, -1.0 / 255.0, 1.0);
        cv::Mat weighted;
        const cv::Mat w3[] = {fixedW, fixedW, fixedW};
        cv::merge(w3, 3, weighted);
        cv::resize(h.mul(weighted), known, half, 0, 0, cv::INTER_AREA);
        cv::resize(fixedW, fixedW, half, 0, 0, cv::INTER_AREA);
        cv::resize(h, all, half, 0, 0, cv::INTER_AREA);
        cv::Mat coarse(half, CV_32FC3), coarseOmega(half, CV_8UC1, cv::Scalar(0));
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x) {
                const float f = fixedW.at<float>(y, x);
                const bool border = x == 0 || y == 0 || x + 1 == half.width || y + 1 == half.height;
                if (f < 1e-4f && !border)
                    coarseOmega.at<uchar>(y, x) = 255;
                coarse.at<cv::Vec3f>(y, x) = f > 1e-4f ? known.at<cv::Vec3f>(y, x) / f : all.at<cv::Vec3f>(y, x);
            }
        harmonic(coarse, coarseOmega);
        cv::Mat up;
        cv::resize(coarse, up, h.size(), 0, 0, cv::INTER_LINEAR);
        up.copyTo(h, omega);
        // What is left is detail of about the coarse grid's scale: relaxed at the rate for it.
        relax(h, omega, kCoarseWidth, maxIterations);
        return;
    }
    relax(h, omega, width, maxIterations);
}

// Solves for the pixels of omega: outside it the image keeps dest; inside, differences between
// neighbours follow src. Works on h = result - src, harmonic inside omega. dest, src: CV_32FC3;
// omega never on the border.
cv::Mat solvePoisson(const cv::Mat &dest, const cv::Mat &src, const cv::Mat &omega)
{
    cv::Mat h = dest - src;
    cv::Mat ring;
    cv::dilate(omega, ring, cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3)));
    ring &= ~omega;
    h.setTo(cv::mean(h, ring), omega); // start from the mean of what surrounds it
    harmonic(h, omega);
    return src + h;
}

// Frequency-selective inpainting of region, on the image reduced so that the stroke keeps at most
// kInpaintPixels pixels (its cost grows fast with them), brought back to full size over box.
const int kInpaintPixels = 1500;
const int kInpaintContext = 16; // reduced pixels of context around the stroke

cv::Mat inpainted(const cv::Mat &bgr, const cv::Mat &region, const cv::Rect &box)
{
    const int n = cv::countNonZero(region);
    const int f = std::max(1, int(std::ceil(std::sqrt(double(n) / kInpaintPixels))));
    const int m = kInpaintContext * f;
    const cv::Rect crop =
        cv::Rect(box.x - m, box.y - m, box.width + 2 * m, box.height + 2 * m) & cv::Rect(0, 0, bgr.cols, bgr.rows);
    cv::Mat img = bgr(crop), mask = region(crop);
    if (f > 1) {
        const cv::Size small((crop.width + f - 1) / f, (crop.height + f - 1) / f);
        cv::Mat sm;
        cv::resize(img, img, small, 0, 0, cv::INTER_AREA);
        cv::resize(mask, sm, small, 0, 0, cv::INTER_AREA);
        mask = sm > 0; // every reduced pixel the stroke touches
    }
    cv::Mat out;
    cv::xphoto::inpaint(img, ~mask, out, cv::xphoto::INPAINT_FSR_FAST);
    if (f > 1)
        cv::resize(out, out, crop.size(), 0, 0, cv::INTER_CUBIC);
    return out(box - crop.tl()).clone();
}

// Fills region: from the pixels shift away, or (no shift) from its inpainting, by Poisson blending.
void fillRegion(cv::Mat &bgr, const cv::Mat &region, const cv::Point *shift)
{
    const cv::Rect box = cv::boundingRect(region);
    if (box.empty())
        return;
    const cv::Rect b(box.x - 1, box.y - 1, box.width + 2, box.height + 2);
    cv::Mat dest, src;
    bgr(b).convertTo(dest, CV_32FC3);
    if (shift)
        bgr(b + *shift).convertTo(src, CV_32FC3);
    else
        inpainted(bgr, region, b).convertTo(src, CV_32FC3);
    const cv::Mat omega = region(b);
    cv::Mat out;
    solvePoisson(dest, src, omega).convertTo(out, CV_8UC3);
    out.copyTo(bgr(b), omega);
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

bool SpotHealFill::findPatch(const cv::Mat &bgr, const cv::Mat &region, const cv::Mat &ring, cv::Point &shift,
                             const cv::Point *hint, int hintRange)
{
    const cv::Rect t = cv::boundingRect(ring);
    if (t.empty() || t.width >= bgr.cols || t.height >= bgr.rows)
        return false;
    const RingScore exact(bgr, ring, t);
    if (exact.empty())
        return false;
    // The source may not take any of the stroke (grown by two pixels): it holds the blemish.
    const cv::Mat guard = grown(region, 2);
    std::vector<cv::Point> inside;
    cv::findNonZero(region, inside);
    auto overlapsStroke = [&](const cv::Point &v) {
        for (const cv::Point &p : inside) {
            const cv::Point q = p + v;
            if (q.x >= 0 && q.y >= 0 && q.x < guard.cols && q.y < guard.rows && guard.at<uchar>(q))
                return true;
        }
        return false;
    };
    // Candidates: the hint, or the best shifts of a reduced search; each refined within its
    // reach at full resolution.
    const double scale = std::max(t.width, t.height);
    double best = -1;
    auto refine = [&](const std::vector<cv::Point> &candidates, int reach) {
        for (const cv::Point &c : candidates)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const cv::Point v = c + cv::Point(dx, dy);
                    if (!exact.inside(v) || overlapsStroke(v))
                        continue;
                    const double s = exact(v) * (1.0 + kDistancePenalty * std::hypot(v.x, v.y) / scale);
                    if (best < 0 || s < best) {
                        best = s;
                        shift = v;
                    }
                }
    };
    if (hint)
        refine({*hint}, hintRange);
    if (best < 0) { // no hint, or it points out of this image
        ++g_searches;
        const int f = searchScale(bgr.size(), cv::boundingRect(region));
        refine(reducedCandidates(bgr, ring, region, t, f), f - 1);
    }
    return best >= 0 && best < exact.flat();
}

long SpotHealFill::searches()
{
    return g_searches.load();
}

void SpotHealFill::blend(cv::Mat &bgr, const cv::Mat &region, const cv::Point &shift)
{
    fillRegion(bgr, region, &shift);
}

void SpotHealFill::inpaintFill(cv::Mat &bgr, const cv::Mat &region)
{
    fillRegion(bgr, region, nullptr);
}

cv::Mat SpotHealFill::heal(cv::Mat &bgr, const cv::Mat &mask, const Source *hint, int hintRange, Source *found)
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
    cv::Mat ring = grown(region, ringWidth(box.size()));
    ring &= ~region;
    Source s;
    // A stroke inpainted before is inpainted again, so that every render of it agrees.
    if (!hint || hint->patch)
        s.patch = findPatch(bgr, region, ring, s.shift, hint ? &hint->shift : nullptr, hintRange);
    if (s.patch)
        blend(bgr, region, s.shift);
    else
        inpaintFill(bgr, region);
    if (found)
        *found = s;
    return region;
}
