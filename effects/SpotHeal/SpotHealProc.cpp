/*
 * Replays a list of healing and cloning edits on an image held as full-resolution luma and
 * half-resolution colour, and emits the outcome. render starts from the longest cached replay that
 * the edit list continues, applies what is left through apply, caches the new planes, then draws
 * the clone being edited on private copies so that it stays out of the cache. heal and clone build
 * an RGBA region, alter it and hand it to commit, which splits it back into the two planes. Cached
 * planes are shared cv::Mat buffers, so render and baked copy them before an edit writes.
 */
#include "SpotHealProc.h"
#include "CvUtils.h"
#include "KvLog.h"

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <stdexcept>

namespace {

cv::Rect imageRect(const SpotHealProc::Planes &p)
{
    return cv::Rect(0, 0, p.y.cols, p.y.rows);
}

// Starts an area on even pixels, so that its half-resolution cells line up with the image's.
cv::Rect evenStart(cv::Rect a)
{
    if (a.x & 1) {
        ++a.x;
        --a.width;
    }
    if (a.y & 1) {
        ++a.y;
        --a.height;
    }
    return a.width > 0 && a.height > 0 ? a : cv::Rect();
}

// Writes the edited pixels of area back into the planes: luma inside the mask, and half-resolution
// colour only in cells whose whole footprint lies inside the mask, so every pixel outside the mask
// rebuilds exactly as before. Near the mask's edge the rebuilt colour also draws on cells that
// stay; the cells that change are fitted so that the colour rebuilt inside the mask comes nearest
// the edit (a few steps of gradient descent through the upsampling).
void commit(SpotHealProc::Planes &p, const cv::Rect &area, const cv::Mat &mask, const cv::Mat &rgba)
{
    lumaFromRGBA(rgba).copyTo(p.y(area), mask);
    const cv::Rect box = cv::boundingRect(mask);
    if (p.half.empty() || box.empty())
        return;
    // An even pixel survives this erosion only if the 5 by 5 pixels around it all lie in the mask,
    // which is the footprint tested for its cell below. The zero border makes pixels beyond the
    // area count as outside.
    cv::Mat inner;
    cv::erode(mask, inner, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)), cv::Point(-1, -1), 1,
              cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat half;
    pyrDownHalf(rgba, half);
    const cv::Rect areaCells(area.x / 2, area.y / 2, half.cols, half.rows);
    // The cells around the mask, with the reach of the upsampling, and those that change.
    const int reach = 3;
    const cv::Rect win = cv::Rect((area.x + box.x) / 2 - reach, (area.y + box.y) / 2 - reach,
                                  box.width / 2 + 2 * reach + 2, box.height / 2 + 2 * reach + 2) &
                         areaCells & cv::Rect(0, 0, p.half.cols, p.half.rows);
    cv::Mat cells(win.size(), CV_8UC1, cv::Scalar(0));
    for (int j = 0; j < win.height; ++j) {
        const int y = 2 * (win.y + j) - area.y;
        if (y >= inner.rows)
            break;
        for (int i = 0; i < win.width; ++i) {
            const int x = 2 * (win.x + i) - area.x;
            if (x < inner.cols && inner.at<uchar>(y, x))
                cells.at<uchar>(j, i) = 255;
        }
    }
    if (cv::countNonZero(cells) == 0)
        return;
    cv::Mat h;
    p.half(win).convertTo(h, CV_32FC4);
    cv::Mat start;
    half(win - areaCells.tl()).convertTo(start, CV_32FC4);
    start.copyTo(h, cells);
    // The edit and its weights (the colour channels inside the mask) over the window's pixels.
    const cv::Rect frame(2 * win.x, 2 * win.y, 2 * win.width, 2 * win.height);
    // frame covers whole cells and can reach past the area; common is the shared part, in frame
    // coordinates. Elsewhere the weight stays 0 and the fit ignores those pixels.
    const cv::Rect common = (frame & area) - frame.tl();
    cv::Mat target(frame.size(), CV_32FC4, cv::Scalar::all(0)), weight(frame.size(), CV_32FC4, cv::Scalar::all(0));
    rgba(common + frame.tl() - area.tl()).convertTo(target(common), CV_32FC4);
    const cv::Mat m = mask(common + frame.tl() - area.tl());
    // Zero weight for alpha: the fit leaves that channel as start gave it.
    const cv::Mat planes[] = {m, m, m, cv::Mat::zeros(m.size(), CV_8UC1)};
    cv::Mat m4;
    cv::merge(planes, 4, m4);
    m4.convertTo(weight(common), CV_32FC4, 1.0 / 255.0);
    for (int k = 0; k < 10; ++k) {
        cv::Mat up, step;
        pyrUpToSize(h, up, frame.size());
        // The weighted error, reduced to cells, is the direction of descent, and the factor 2.0
        // sets the step length. Cells outside the selection do not take the step, and the clamp
        // keeps values fit for 8 bits.
        pyrDownHalf((target - up).mul(weight), step);
        cv::Mat next = h + 2.0 * step;
        next.copyTo(h, cells);
        cv::min(cv::max(h, 0.0), 255.0, h);
    }
    cv::Mat fitted;
    h.convertTo(fitted, CV_8UC4);
    fitted.copyTo(p.half(win), cells);
}

cv::Mat toBGR(const cv::Mat &rgba)
{
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

// The BGR result with the alpha of like.
cv::Mat toRGBAKeepAlpha(const cv::Mat &bgr, const cv::Mat &like)
{
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    const int from_to[] = {3, 3};
    cv::mixChannels(&like, 1, &rgba, 1, from_to, 1);
    return rgba;
}

// A copy of a plane in a recycled buffer where one of its size is free (no first-touch faults).
cv::Mat copyOf(const cv::Mat &plane)
{
    if (plane.empty())
        return cv::Mat();
    cv::Mat out = CvUtils::largeMat(plane.rows, plane.cols, plane.type());
    plane.copyTo(out);
    return out;
}

// Offset from a destination pixel to its source pixel, in whole pixels since clone reads a shifted
// rectangle: 10 full-image pixels at dec 4 are 2.5, which gives 3.
cv::Point pixelShift(const SpotHealOp &op, int dec)
{
    const QPointF v = (op.srcShift - op.dstShift) / double(std::max(1, dec));
    return cv::Point(int(std::lround(v.x())), int(std::lround(v.y())));
}

} // namespace

SpotHealProc::SpotHealProc(QObject *effect) : TImProc(effect)
{
    // Queued, so that the slot runs from the event loop of the effect's thread and not inside
    // render. The string form is checked at run time: effect needs a slot setCloneSource(quint64,
    // QPointF).
    connect(this, SIGNAL(cloneSourceFound(quint64, QPointF)), effect, SLOT(setCloneSource(quint64, QPointF)),
            Qt::QueuedConnection);
}

ESTImage SpotHealProc::updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap)
{
    return in;
}

// Fills the stroke from a source that SpotHealFill finds and writes into p, which must be private
// to the caller. The search margin depends on the stroke's size on this image, so the bare stroke
// box is measured first.
void SpotHealProc::heal(Planes &p, const SpotHealOp &op)
{
    const cv::Rect stroke = op.area(p.dec, p.origin, QPointF(), 0);
    if (stroke.empty())
        return;
    // The stroke with the surroundings where its source is looked for.
    const cv::Rect area =
        evenStart(op.area(p.dec, p.origin, QPointF(), SpotHealFill::searchMargin(stroke.size())) & imageRect(p));
    if (area.empty())
        return;
    const cv::Mat mask = op.mask(area, p.dec, p.origin, QPointF());
    if (cv::countNonZero(mask) == 0)
        return;
    const cv::Mat rgba = ESTImage::rgbaRegion(p.half, p.y, area);
    cv::Mat healed = toBGR(rgba);
    // A source found before on this photo: reused as it is on an image as coarse, searched around
    // within the coarser image's pixel on a finer one.
    const auto known = m_found.constFind(op.id);
    const bool hinted = known != m_found.constEnd() && known->photoUid == m_photoUid;
    SpotHealFill::Source hint, found;
    int range = 0;
    if (hinted) {
        hint.patch = known->patch;
        hint.shift =
            cv::Point(int(std::lround(known->shift.x() / p.dec)), int(std::lround(known->shift.y() / p.dec)));
        // A source found at dec 4 and reused at dec 2 gives a range of (4 + 2 - 1) / 2 = 2; one
        // from an equally coarse or finer image gives 0.
        range = known->dec > p.dec ? (known->dec + p.dec - 1) / p.dec : 0;
    }
    const cv::Mat written = SpotHealFill::heal(healed, mask, hinted ? &hint : nullptr, range, &found);
    // A source from a finer image is kept, so that a coarse render does not replace the more exact
    // shift. known is not used after the insert, which may invalidate it.
    if (!hinted || known->dec > p.dec)
        m_found.insert(op.id,
                       Found{found.patch, QPointF(found.shift.x * p.dec, found.shift.y * p.dec), p.dec, m_photoUid});
    commit(p, area, written, toRGBAKeepAlpha(healed, rgba));
}

void SpotHealProc::forgetFoundExcept(const SpotHealScene &scene)
{
    QHash<quint64, Found> kept;
    for (const SpotHealOp &op : scene.ops) {
        const auto it = m_found.constFind(op.id);
        if (it != m_found.constEnd())
            kept.insert(op.id, *it);
    }
    m_found.swap(kept);
}

// Blends the source region into the destination with OpenCV's gradient-domain seamlessClone. Both
// regions are read before commit writes, so where they overlap the source shows the pixels from
// before this clone.
void SpotHealProc::clone(Planes &p, const SpotHealOp &op)
{
    const cv::Point v = pixelShift(op, p.dec);
    const cv::Rect img = imageRect(p);
    // Only the part whose source lies inside the image.
    const cv::Rect area =
        evenStart(op.area(p.dec, p.origin, op.dstShift, 4) & img & cv::Rect(img.x - v.x, img.y - v.y, img.width, img.height));
    if (area.empty())
        return;
    cv::Mat mask = op.mask(area, p.dec, p.origin, op.dstShift);
    // seamlessClone takes nothing from the outermost ring of the mask.
    mask.row(0).setTo(0);
    mask.row(mask.rows - 1).setTo(0);
    mask.col(0).setTo(0);
    mask.col(mask.cols - 1).setTo(0);
    if (cv::countNonZero(mask) == 0)
        return;
    const cv::Mat dst = ESTImage::rgbaRegion(p.half, p.y, area);
    // area was clipped by the image rectangle moved by -v, so area + v lies inside the image: with
    // v.x 30 and a width of 100, area ends at x 69 at the latest.
    const cv::Mat src = ESTImage::rgbaRegion(p.half, p.y, area + v);
    const cv::Rect roi = cv::boundingRect(mask);
    cv::Mat out;
    // OpenCV puts the centre of the mask's box at this point, so the box's own centre makes the
    // patch land where the mask is.
    cv::seamlessClone(toBGR(src), toBGR(dst), mask, cv::Point(roi.x + roi.width / 2, roi.y + roi.height / 2), out,
                      cv::NORMAL_CLONE);
    commit(p, area, mask, toRGBAKeepAlpha(out, dst));
}

namespace {
std::atomic<long> g_appliedOps{0};
}

long SpotHealProc::appliedOps()
{
    return g_appliedOps.load();
}

// A Reset and a clone still waiting for its source are counted but leave the planes as they are.
void SpotHealProc::apply(Planes &p, const SpotHealOp &op)
{
    ++g_appliedOps;
    if (op.kind == SpotHealOp::Heal)
        heal(p, op);
    else if (op.kind == SpotHealOp::Clone && !op.srcAuto)
        clone(p, op);
}

// Tries shifts on four circles around the destination, then a small grid around the winner, and
// scores each by the mean squared luma difference on a ring just outside the stroke. If no shift
// fits inside the image it returns dstShift, which puts the source on the destination.
QPointF SpotHealProc::findSource(const Planes &p, const SpotHealOp &op)
{
    const int dec = std::max(1, p.dec);
    const int k = std::max(3, int(std::lround(op.diameter / dec / 4.0)));
    const cv::Rect img = imageRect(p);
    const cv::Rect area = op.area(dec, p.origin, op.dstShift, k + 2) & img;
    if (area.empty())
        return op.dstShift;
    const cv::Mat mask = op.mask(area, dec, p.origin, op.dstShift);
    cv::Mat ring;
    cv::dilate(mask, ring, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * k + 1, 2 * k + 1)));
    ring &= ~mask;
    if (cv::countNonZero(ring) == 0)
        return op.dstShift;
    const cv::Rect box = cv::boundingRect(mask);
    cv::Mat dstY;
    p.y(area).convertTo(dstY, CV_32F);

    double best = -1.0;
    cv::Point bestV;
    auto tryShift = [&](const cv::Point &v, double penalty) {
        // A box of 20 by 20 with k 5 has its first circle at 25: (25, 0) passes, the diagonal (18,
        // 18) is rejected, and at factor 1.4 the diagonal becomes (25, 25) and passes.
        if (std::abs(v.x) < box.width + k && std::abs(v.y) < box.height + k)
            return; // would take the destination itself
        const cv::Rect src = area + v;
        if ((src & img) != src)
            return;
        cv::Mat srcY, diff;
        p.y(src).convertTo(srcY, CV_32F);
        cv::subtract(srcY, dstY, diff);
        diff = diff.mul(diff);
        const double score = cv::mean(diff, ring)[0] * penalty;
        if (best < 0.0 || score < best) {
            best = score;
            bestV = v;
        }
    };
    const double s = std::max(box.width, box.height) + k;
    const double factors[] = {1.0, 1.4, 2.0, 2.8};
    for (double f : factors) {
        for (int a = 0; a < 16; ++a) {
            const double t = a * CV_PI / 8.0;
            // The penalty grows from 1.1 on the nearest circle to 1.28 on the farthest, so a near
            // source wins over an equally good far one.
            tryShift(cv::Point(int(std::lround(f * s * std::cos(t))), int(std::lround(f * s * std::sin(t)))),
                     1.0 + 0.1 * f);
        }
    }
    if (best < 0.0)
        return op.dstShift;
    // A copy, since tryShift moves bestV while the grid is walked. Offset (0, 0) is in the grid,
    // so the winner is scored again without its penalty.
    const cv::Point centre = bestV;
    for (int dy = -4; dy <= 4; dy += 2)
        for (int dx = -4; dx <= 4; dx += 2)
            tryShift(centre + cv::Point(dx, dy), 1.0);
    return op.dstShift + QPointF(bestV.x * dec, bestV.y * dec);
}

void SpotHealProc::drawContours(Planes &p, const SpotHealOp &op)
{
    struct Outline
    {
        QPointF shift;
        uchar luma;
        cv::Vec4b colour;
    };
    const Outline outlines[] = {{op.dstShift, 255, cv::Vec4b(255, 255, 255, 255)},
                                {op.srcShift, 230, cv::Vec4b(255, 200, 0, 255)}};
    for (const Outline &o : outlines) {
        const cv::Rect area = op.area(p.dec, p.origin, o.shift, 2) & imageRect(p);
        if (area.empty())
            continue;
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(op.mask(area, p.dec, p.origin, o.shift), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        cv::Mat y = p.y(area);
        cv::drawContours(y, contours, -1, cv::Scalar(o.luma), 1);
        if (p.half.empty())
            continue;
        // Contour points count from the area's corner, but the half plane is drawn as a whole, so
        // they become image cells: 5 in an area starting at 6 is pixel 11, cell 5.
        for (auto &c : contours)
            for (cv::Point &pt : c)
                pt = cv::Point((pt.x + area.x) / 2, (pt.y + area.y) / 2);
        cv::drawContours(p.half, contours, -1, cv::Scalar(o.colour[0], o.colour[1], o.colour[2], o.colour[3]), 1);
    }
}

// Returns the planes with the first fixedCount edits applied, adding those still missing to what
// the entry has. ids must hold at least fixedCount entries. The reference points into m_baked and
// holds until the next call.
SpotHealProc::Cache &SpotHealProc::baked(const ESTImage &im, const SpotHealScene &scene,
                                         const std::vector<quint64> &ids)
{
    const size_t fixed = size_t(scene.fixedCount);
    auto it = std::find_if(m_baked.begin(), m_baked.end(), [&](const Cache &c) { return c.uid == im.uid(); });
    if (it == m_baked.end()) {
        if (m_baked.size() >= 2)
            m_baked.erase(m_baked.begin());
        m_baked.push_back(Cache());
        it = m_baked.end() - 1;
    }
    Cache &b = *it;
    // The cached ids must be a prefix of the folded ones, or the replay restarts from the image.
    // The size test comes before std::equal, which reads as many ids as the cache holds.
    const bool continues = b.uid == im.uid() && b.ids.size() <= fixed && std::equal(b.ids.begin(), b.ids.end(), ids.begin());
    if (!continues) {
        b = Cache();
        b.uid = im.uid();
    }
    if (b.ids.size() < fixed) {
        Planes p;
        p.dec = std::max(1, im.dec());
        p.origin = QPointF(im.offset());
        if (b.ids.empty()) {
            p.y = copyOf(im.fullY());
            p.half = im.type() == 1 ? cv::Mat() : copyOf(im.halfRGBA());
        } else {
            p.y = copyOf(b.y);
            p.half = copyOf(b.half);
        }
        for (size_t i = b.ids.size(); i < fixed; ++i)
            apply(p, scene.ops[int(i)]);
        b.ids.assign(ids.begin(), ids.begin() + long(fixed));
        b.y = p.y;
        b.half = p.half;
    }
    return b;
}

bool SpotHealProc::render(const ESTImage &full, const ESTImage &in, const SpotHealScene &scene)
{
    try {
        if (scene.fail)
            throw std::runtime_error("injected failure");
        const ESTImage im = in.isEmpty() ? full : in;
        if (im.isEmpty())
            return false;
        m_photoUid = full.isEmpty() ? im.uid() : full.uid();
        forgetFoundExcept(scene);

        std::vector<quint64> ids;
        for (const SpotHealOp &op : scene.ops)
            ids.push_back(op.id);
        // The longest cached replay on this image that the scene continues; the folded edits
        // are always cached.
        Cache *hit = scene.fixedCount > 0 ? &baked(im, scene, ids) : nullptr;
        bool hitBaked = hit != nullptr;
        for (Cache &c : m_cache) {
            // With edits 1, 2, 3 and a cached replay of 1, 2, done becomes 2 and edit 3 alone is
            // applied.
            if (c.uid == im.uid() && c.ids.size() <= ids.size() && std::equal(c.ids.begin(), c.ids.end(), ids.begin()))
                if (!hit || c.ids.size() > hit->ids.size()) {
                    hit = &c;
                    hitBaked = false;
                }
        }
        Planes base;
        base.dec = std::max(1, im.dec());
        base.origin = QPointF(im.offset());
        size_t done = 0;
        if (hit) {
            base.y = hit->y;
            base.half = hit->half;
            done = hit->ids.size();
        } else {
            base.y = im.fullY();
            base.half = im.type() == 1 ? cv::Mat() : im.halfRGBA();
        }
        if (done < ids.size()) {
            // Never edit planes that an image or the cache shares.
            base.y = copyOf(base.y);
            base.half = copyOf(base.half);
            for (size_t i = done; i < ids.size(); ++i)
                apply(base, scene.ops[int(i)]);
            Cache entry{im.uid(), ids, base.y, base.half};
            // A cached replay that was extended is replaced in place. The folded entry must stay
            // at the fixed edits, so its extension becomes an entry of its own, pushing out the
            // one at the front if there are two.
            if (hit && !hitBaked)
                *hit = entry;
            else {
                if (m_cache.size() >= 2)
                    m_cache.erase(m_cache.begin());
                m_cache.push_back(entry);
            }
        }

        ESTImage result;
        if (!scene.hasEdit && ids.empty()) {
            result = im;
        } else {
            Planes out = base;
            if (scene.hasEdit) {
                SpotHealOp edit = scene.edit;
                if (edit.srcAuto) {
                    // One search per serial: later renders of the same edit, at whatever scale,
                    // reuse the shift, so the source does not jump.
                    if (m_resolvedSerial != scene.editSerial) {
                        m_resolvedShift = findSource(base, edit);
                        m_resolvedSerial = scene.editSerial;
                        emit cloneSourceFound(scene.editSerial, m_resolvedShift);
                    }
                    edit.srcShift = m_resolvedShift;
                    edit.srcAuto = false;
                }
                out.y = copyOf(base.y);
                out.half = copyOf(base.half);
                clone(out, edit);
                if (scene.showContour)
                    drawContours(out, edit);
            }
            const QPoint offset = im.offset();
            result = out.half.empty() ? ESTImage(out.y, base.dec, offset)
                                      : ESTImage(out.half, out.y, base.dec, offset);
        }
        emit needSetOutput(result);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcEffects) << "SpotHealProc::render - failed:" << e.what();
        return false;
    }
}
