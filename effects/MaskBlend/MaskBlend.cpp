/*
 * Keeps an editable mask that decides where a module's result shows over its input. Brush strokes
 * write into a painted plane, while colour dots are stored as points and evaluated only when
 * mask() combines them with the paint. Edits take a snapshot for undo and mark the cached mask as
 * stale, and createProcCmd() sends the finished mask with its revision to the processor. A stroke
 * runs from drawStart() through drawADot() to drawEnd(), and its points are ignored outside that
 * span.
 */
#include "MaskBlend.h"
#include "MaskBlendProc.h"
#include "ZelCmdProcParam.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

MaskBlend::MaskBlend(QObject *parent) : Zeleffect(1, parent)
{
    qRegisterMetaType<cv::Mat>();
}

MaskBlend::~MaskBlend()
{
    retire();
}

TImProc *MaskBlend::createProc()
{
    return new MaskBlendProc(this);
}

void MaskBlend::setOpacity(qreal v)
{
    if (v == m_opacity)
        return;
    m_opacity = v;
    emit opacityChanged();
}

void MaskBlend::setMaskMode(int v)
{
    if (v == m_maskMode)
        return;
    m_maskMode = v;
    emit maskModeChanged();
}

void MaskBlend::setCrSize(qreal v)
{
    if (v == m_crSize)
        return;
    m_crSize = v;
    // The reach of the colour dots depends on this, so the cached mask no longer holds.
    m_maskDirty = true;
    emit crSizeChanged();
}

void MaskBlend::setCrAwareness(qreal v)
{
    if (v == m_crAwareness)
        return;
    m_crAwareness = v;
    m_maskDirty = true;
    emit crAwarenessChanged();
}

void MaskBlend::setBShowStroke(bool v)
{
    if (!v)
        m_dotGroup = false; // a press-to-release of dots ends
    if (v == m_showStroke)
        return;
    m_showStroke = v;
    emit bShowStrokeChanged();
}

cv::Size MaskBlend::maskSize() const
{
    const ESTImage f = fullInput().isEmpty() ? input() : fullInput();
    if (f.isEmpty())
        return cv::Size();
    const int dec = std::max(1, f.dec());
    const cv::Size s = f.fullY().empty() ? f.toRGBA().size() : f.fullY().size();
    // Scales back to full size, then halves rounding up: a width of 1001 at dec 1 gives 501, and
    // 500 at dec 2 gives 500.
    return cv::Size((s.width * dec + 1) / 2, (s.height * dec + 1) / 2);
}

bool MaskBlend::ensureMask()
{
    const cv::Size s = maskSize();
    if (s.empty())
        return false;
    // Also true after resetMask(), which leaves the plane empty. A new size starts with a blank
    // plane.
    if (m_state.painted.size() != s) {
        m_state.painted = cv::Mat(s, CV_8UC1, cv::Scalar(0));
        m_maskDirty = true;
    }
    return true;
}

void MaskBlend::pushUndo()
{
    State copy = m_state;
    // Copying a cv::Mat shares its pixels and stamp() writes in place, so without the clone a
    // stroke would alter its own snapshot.
    copy.painted = m_state.painted.clone();
    m_undo.append(copy);
    while (m_undo.size() > kUndoDepth)
        m_undo.removeFirst();
    // A new edit starts another branch, so the undone states no longer follow from it.
    m_redo.clear();
}

void MaskBlend::changed()
{
    m_maskDirty = true;
    ++m_rev;
}

double MaskBlend::brushRadius() const
{
    const cv::Size s = m_state.painted.size();
    // A full-size brush spans a quarter of the shorter side: size 0.2 on a 1000 x 800 mask gives
    // radius 20. The floor keeps the radius positive.
    return std::max(0.5, m_brushSize * 0.25 * std::min(s.width, s.height) / 2.0);
}

bool MaskBlend::paintable(const QPointF &p) const
{
    // Such coordinates cannot be converted to int for the stamp's box.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return false;
    const cv::Size s = m_state.painted.size();
    const double reach = brushRadius() + 1.0;
    return p.x() > -reach && p.y() > -reach && p.x() < s.width + reach && p.y() < s.height + reach;
}

void MaskBlend::stamp(const QPointF &c)
{
    const cv::Size s = m_state.painted.size();
    const double r = brushRadius();
    const double inner = m_brushInSize * r;
    // The extra 3 pixels cover the fractional part of the centre; the intersection keeps the loops
    // inside the mask.
    const cv::Rect box = cv::Rect(int(std::floor(c.x() - r)), int(std::floor(c.y() - r)), int(2 * r) + 3, int(2 * r) + 3) &
                         cv::Rect(0, 0, s.width, s.height);
    for (int y = box.y; y < box.y + box.height; ++y) {
        float *cov = m_strokeCover.ptr<float>(y);
        const uchar *base = m_strokeBase.ptr<uchar>(y);
        uchar *out = m_state.painted.ptr<uchar>(y);
        for (int x = box.x; x < box.x + box.width; ++x) {
            const double d = std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y());
            if (d >= r)
                continue;
            double v = 1.0;
            // Full coverage up to the inner radius, then a smooth fall to 0 at the rim, with 0.5
            // halfway. The divisor is positive, since here inner < d < r.
            if (d > inner) {
                const double t = (d - inner) / (r - inner);
                v = 1.0 - t * t * (3.0 - 2.0 * t);
            }
            // Keeps the strongest coverage of the stroke and adds it to the paint from before the
            // stroke, so overlapping stamps do not build up. With a base of 40 and strength 0.4,
            // full coverage gives 142 however often it is stamped; a second stroke would add
            // again.
            if (v > cov[x]) {
                cov[x] = float(v);
                out[x] = cv::saturate_cast<uchar>(base[x] + m_brushStrength * 255.0 * v);
            }
        }
    }
}

void MaskBlend::drawStart(QPointF pos)
{
    if (!ensureMask())
        return;
    m_dotGroup = false;
    // Taken before the first stamp, so one undo removes the whole stroke.
    pushUndo();
    m_strokeBase = m_state.painted.clone();
    m_strokeCover = cv::Mat(m_state.painted.size(), CV_32FC1, cv::Scalar(0));
    m_stroking = true;
    m_carry = 0.0;
    // A stroke may begin out of reach; drawADot() then places the first stamp where it enters.
    m_hasLast = paintable(pos);
    if (!m_hasLast)
        return;
    m_last = pos;
    stamp(pos);
    changed();
}

void MaskBlend::drawADot(QPointF pos)
{
    if (!m_stroking || !ensureMask() || !paintable(pos))
        return;
    if (!m_hasLast) {
        // The stroke enters the image here.
        m_hasLast = true;
        m_last = pos;
        stamp(pos);
        changed();
        return;
    }
    // Stamps sit half a radius apart along the path, however far apart the reported points are.
    const double step = std::max(0.5, brushRadius() / 2.0);
    const QPointF d = pos - m_last;
    const double len = std::hypot(d.x(), d.y());
    double t = step - m_carry;
    while (t <= len) {
        stamp(m_last + d * (t / len));
        t += step;
    }
    // Distance covered since the last stamp, which keeps the spacing even across segments. With
    // step 10, carry 4 and length 25, stamps fall at 6 and 16 and the new carry is 9, so the next
    // one comes after 1.
    m_carry = len - (t - step);
    m_last = pos;
    changed();
}

void MaskBlend::drawEnd()
{
    m_stroking = false;
    m_strokeBase.release();
    m_strokeCover.release();
}

const cv::Mat &MaskBlend::lab()
{
    const ESTImage f = fullInput().isEmpty() ? input() : fullInput();
    // The conversion is costly, so it is repeated only for another image or mask size.
    if (m_labUid != f.uid() || m_lab.size() != m_state.painted.size()) {
        cv::Mat rgba = f.toRGBA(), half, rgb, fl;
        cv::resize(rgba, half, m_state.painted.size(), 0, 0, cv::INTER_AREA);
        cv::cvtColor(half, rgb, cv::COLOR_RGBA2RGB);
        // The float Lab conversion expects 0..1 and gives L in 0..100, so distances are in
        // ordinary Lab units.
        rgb.convertTo(fl, CV_32F, 1.0 / 255.0);
        cv::cvtColor(fl, m_lab, cv::COLOR_RGB2Lab);
        m_labUid = f.uid();
    }
    return m_lab;
}

void MaskBlend::setColorRangeDot(QPointF pos)
{
    if (!ensureMask() || !paintable(pos))
        return;
    // Dots set in one go share a single undo step, until another edit or hiding the stroke ends
    // the group.
    if (!m_dotGroup) {
        pushUndo();
        m_dotGroup = true;
    }
    const cv::Mat &l = lab();
    // Averages up to 5 x 5 pixels, so a single noisy pixel does not set the reference colour.
    const cv::Rect box = cv::Rect(int(std::floor(pos.x())) - 2, int(std::floor(pos.y())) - 2, 5, 5) &
                         cv::Rect(0, 0, l.cols, l.rows);
    if (box.empty())
        return;
    const cv::Scalar m = cv::mean(l(box));
    const bool was = bActiveCRDot();
    m_state.dots.append({pos, cv::Vec3f(float(m[0]), float(m[1]), float(m[2]))});
    changed();
    if (!was)
        emit bActiveCRDotChanged();
}

void MaskBlend::undo()
{
    if (m_undo.isEmpty())
        return;
    const bool was = bActiveCRDot();
    m_redo.append(m_state);
    m_state = m_undo.takeLast();
    m_dotGroup = false;
    changed();
    // The property only tells whether dots exist, so a change in their number alone is not
    // signalled.
    if (was != bActiveCRDot())
        emit bActiveCRDotChanged();
}

void MaskBlend::redo()
{
    if (m_redo.isEmpty())
        return;
    const bool was = bActiveCRDot();
    m_undo.append(m_state);
    m_state = m_redo.takeLast();
    m_dotGroup = false;
    changed();
    if (was != bActiveCRDot())
        emit bActiveCRDotChanged();
}

void MaskBlend::invertMask()
{
    m_dotGroup = false;
    pushUndo();
    m_state.inverted = !m_state.inverted;
    changed();
}

void MaskBlend::resetMask()
{
    m_dotGroup = false;
    const bool was = bActiveCRDot();
    pushUndo();
    m_state = State();
    changed();
    if (was)
        emit bActiveCRDotChanged();
}

cv::Mat MaskBlend::mask()
{
    if (!ensureMask())
        return cv::Mat();
    if (!m_maskDirty)
        return m_mask;
    cv::Mat held = m_state.painted.clone();
    if (!m_state.dots.isEmpty()) {
        const cv::Mat &l = lab();
        const double reach = m_crSize * std::hypot(l.cols, l.rows);
        // An awareness of 0.1 accepts a Lab distance of 10. The floor keeps the ramp's divisor
        // below from being zero.
        const double t = std::max(1e-3, m_crAwareness * 100.0);
        for (const Dot &dot : m_state.dots) {
            const cv::Rect box =
                cv::Rect(int(std::floor(dot.pos.x() - reach)), int(std::floor(dot.pos.y() - reach)), int(2 * reach) + 2,
                         int(2 * reach) + 2) &
                cv::Rect(0, 0, l.cols, l.rows);
            const double reach2 = reach * reach;
            for (int y = box.y; y < box.y + box.height; ++y) {
                const cv::Vec3f *p = l.ptr<cv::Vec3f>(y);
                uchar *h = held.ptr<uchar>(y);
                const double dy = y + 0.5 - dot.pos.y();
                for (int x = box.x; x < box.x + box.width; ++x) {
                    const double dx = x + 0.5 - dot.pos.x();
                    if (dx * dx + dy * dy > reach2)
                        continue;
                    const cv::Vec3f c = p[x] - dot.lab;
                    const double e = std::sqrt(double(c.dot(c)));
                    if (e >= 1.5 * t)
                        continue;
                    // Full up to t, then linear to 0 at 1.5 t: with t = 10, a distance of 12.5
                    // gives half and 15 nothing.
                    const uchar v = e <= t ? 255 : cv::saturate_cast<uchar>(255.0 * (1.5 * t - e) / (0.5 * t));
                    // The maximum lets dots and paint overlap without adding up.
                    h[x] = std::max(h[x], v);
                }
            }
        }
    }
    // Paint and dots mark what is held back, hence the complement unless inverted. Either way the
    // result has its own pixels, so a mask already handed to a command is not overwritten by the
    // next rebuild.
    m_mask = m_state.inverted ? held : 255 - held;
    m_maskDirty = false;
    return m_mask;
}

ZelCmdProcParam *MaskBlend::createProcCmd(const QString &tag, int cmdUid)
{
    QVariantMap p = params();
    // An unedited mask is sent empty with revision -1, which the counter, starting at 0, does not
    // use. That spares building a mask of 255 everywhere and lets the processor return the module
    // result directly at full opacity.
    const bool unedited = m_state.dots.isEmpty() && !m_state.inverted &&
                          (m_state.painted.empty() || cv::countNonZero(m_state.painted) == 0);
    p.insert(QStringLiteral("mask"), QVariant::fromValue(unedited ? cv::Mat() : mask()));
    p.insert(QStringLiteral("maskRev"), unedited ? -1 : m_rev);
    p.insert(QStringLiteral("opacity"), double(m_opacity));
    p.insert(QStringLiteral("showStroke"), m_showStroke);
    return new ZelCmdProcParam(this, tag, fullInput(), input(), input1(), p, cmdUid);
}
