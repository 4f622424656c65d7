/*
 * Turns brush strokes and clone drags into edits in full-image pixels and copies the current ones
 * into a scene for each render request. Finished edits live in m_steps, where m_applied separates
 * applied from undone ones; a clone being edited stays outside until saveCloneResult() pushes it.
 * Undo, redo, reset and drag calls change state only, while clonePaintEnd() also requests a
 * render. cmdFinished() matches each result to its request by uid.
 */
#include "SpotHeal.h"
#include "KvLog.h"
#include "SpotHealCmd.h"
#include "SpotHealProc.h"

#include <QDebug>
#include <algorithm>

SpotHeal::SpotHeal(QObject *parent) : Zeleffect(1, parent) {}

SpotHeal::~SpotHeal()
{
    // Runs here because the members and overrides of this class are gone once the base destructor
    // starts.
    retire();
}

TImProc *SpotHeal::createProc()
{
    return new SpotHealProc(this);
}

void SpotHeal::setBShowContour(bool value)
{
    if (value == m_showContour)
        return;
    m_showContour = value;
    emit bShowContourChanged(value);
}

void SpotHeal::setBShowStroke(bool value)
{
    if (value == m_showStroke)
        return;
    m_showStroke = value;
    if (!value)
        canvasClear();
    emit bShowStrokeChanged(value);
}

void SpotHeal::setPaintedItem(QObject *item)
{
    if (item == m_paintedItem)
        return;
    m_paintedItem = item;
    emit paintedItemChanged();
}

// ---- requests ----

int SpotHeal::proc()
{
    return request(QString());
}

int SpotHeal::proc(QString tag)
{
    if (tag.startsWith(QLatin1Char('{')))
        return Zeleffect::proc(tag);
    // A null tag means untagged to request(), so it becomes an empty one and the result is still
    // announced by proced().
    request(tag.isNull() ? QStringLiteral("") : tag);
    return -1;
}

int SpotHeal::request(const QString &tag)
{
    const int uid = nextCmdUid();
    // Renders while a clone region is dragged stay out of the start/finished bracket.
    const bool bracketed = !m_dragging;
    m_pending.insert(uid, bracketed);
    if (!tag.isNull())
        m_tags.insert(uid, tag);
    // Overlapping requests share one bracket: two of them take the count 1, 2, 1, 0, giving one
    // start and one finished signal.
    if (bracketed && ++m_bracketed == 1)
        emit bSpotHealComputeStart();
    queueProc(tag, uid);
    return uid;
}

ZelCmdProcParam *SpotHeal::createProcCmd(const QString &tag, int cmdUid)
{
    SpotHealScene s = scene();
    // Each command built uses up one injected failure: with a count of 2, the next two fail and
    // the third does not.
    if (m_failures > 0) {
        --m_failures;
        s.fail = true;
    }
    return new SpotHealCmd(this, tag, cmdUid, s);
}

void SpotHeal::cmdFinished(int cmdUid, bool ok)
{
    if (!m_pending.contains(cmdUid))
        return;
    // The flag stored at request time is used, not the present m_dragging, so a drag begun or
    // ended meanwhile cannot unbalance the count.
    const bool bracketed = m_pending.take(cmdUid);
    // Looked up before take(), which returns the same empty string for a missing tag as for an
    // empty one.
    const bool tagged = m_tags.contains(cmdUid);
    const QString tag = m_tags.take(cmdUid);
    if (bracketed && --m_bracketed == 0)
        emit bSpotHealComputeFinished();
    setRenderFailed(!ok);
    if (!tagged) {
        Zeleffect::cmdFinished(cmdUid, ok);
        return;
    }
    if (ok)
        emit proced(tag, output());
}

void SpotHeal::setRenderFailed(bool failed)
{
    const QString text = failed ? QStringLiteral("The edits could not be shown.") : QString();
    if (text == m_renderError)
        return;
    if (failed)
        qCWarning(lcEffects) << "SpotHeal - a render failed";
    m_renderError = text;
    emit renderErrorChanged();
}

// Only what follows the last applied reset is rendered. With two folded edits and the applied
// steps heal, reset, heal, the reset is at index 3, so ops holds just the last heal and fixedCount
// is 0; without a reset fixedCount would be 2.
SpotHealScene SpotHeal::scene() const
{
    SpotHealScene s;
    QVector<SpotHealOp> all = m_fixed;
    all.append(m_steps.mid(0, m_applied));
    int from = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].kind == SpotHealOp::Reset)
            from = i + 1;
    }
    s.ops = all.mid(from);
    // The folded edits hold no reset: a reset after them drops them all.
    s.fixedCount = from == 0 ? m_fixed.size() : 0;
    s.hasEdit = m_hasEdit;
    s.edit = m_edit;
    s.editSerial = m_editSerial;
    s.showContour = m_showContour;
    return s;
}

// ---- history ----

bool SpotHeal::bCanReset() const
{
    // After a reset the scene is empty, so a second reset in a row adds no step.
    return m_hasEdit || !scene().ops.isEmpty();
}

void SpotHeal::clearRedo()
{
    m_steps.resize(m_applied);
}

void SpotHeal::pushStep(const SpotHealOp &op)
{
    clearRedo();
    m_steps.append(op);
    m_applied = m_steps.size();
    // The 51st step moves the oldest one into m_fixed, where it is still rendered but can no
    // longer be undone. The redo tail is already cut, so the step removed is an applied one and
    // m_applied drops with it, from 51 to 50.
    while (m_steps.size() > kUndoDepth) {
        const SpotHealOp old = m_steps.takeFirst();
        --m_applied;
        // A reset folded out leaves nothing before it to keep.
        if (old.kind == SpotHealOp::Reset)
            m_fixed.clear();
        else
            m_fixed.append(old);
    }
}

void SpotHeal::reset()
{
    if (!bCanReset())
        return;
    m_hasEdit = false;
    m_dragging = false;
    SpotHealOp op;
    op.kind = SpotHealOp::Reset;
    op.id = m_nextOpId++;
    pushStep(op);
}

void SpotHeal::undo()
{
    if (!bCanUndo())
        return;
    m_hasEdit = false;
    m_dragging = false;
    --m_applied;
}

void SpotHeal::redo()
{
    // No clone can be open past this check: clonePaintEnd() cuts the redo tail and undo() drops
    // the clone.
    if (!bCanRedo())
        return;
    ++m_applied;
}

void SpotHeal::saveCloneResult()
{
    if (!m_hasEdit)
        return;
    m_hasEdit = false;
    m_dragging = false;
    if (m_edit.srcAuto) {
        qCWarning(lcEffects) << "SpotHeal::saveCloneResult - clone without a source dropped";
        return;
    }
    pushStep(m_edit);
}

void SpotHeal::setPaintedBrushSize(qreal size)
{
    if (size > 0.0)
        m_brush = std::min(size, SpotHealOp::kMaxDiameter);
}

double SpotHeal::strokeDiameter() const
{
    // A brush of 20 on a preview reduced 4 times gives 80 full-image pixels, unless the cap is
    // lower.
    return std::min(m_brush * std::max(1, frame().dec()), SpotHealOp::kMaxDiameter);
}

// ---- strokes ----

ESTImage SpotHeal::frame() const
{
    return input().isEmpty() ? fullInput() : input();
}

QPointF SpotHeal::toFull(const QPointF &decPos) const
{
    const ESTImage f = frame();
    // With a reduction of 2 and an offset of (100, 50), preview point (10, 20) becomes (120, 90);
    // toPreview() is the inverse.
    return decPos * std::max(1, f.dec()) + QPointF(f.offset());
}

QPointF SpotHeal::toPreview(const QPointF &imPos) const
{
    const ESTImage f = frame();
    return (imPos - QPointF(f.offset())) / double(std::max(1, f.dec()));
}

QRectF SpotHeal::toPreview(const QRectF &r) const
{
    if (r.isNull())
        return QRectF();
    return QRectF(toPreview(r.topLeft()), toPreview(r.bottomRight()));
}

void SpotHeal::canvasSegment(const QPointF &a, const QPointF &b)
{
    if (m_paintedItem)
        QMetaObject::invokeMethod(m_paintedItem, "drawSegment", Q_ARG(QPointF, a), Q_ARG(QPointF, b),
                                  Q_ARG(qreal, m_brush));
}

void SpotHeal::canvasClear()
{
    if (m_paintedItem)
        QMetaObject::invokeMethod(m_paintedItem, "clearCanvas");
}

void SpotHeal::paintStart(QPointF decPos)
{
    m_stroke = SpotHealOp();
    m_stroke.diameter = strokeDiameter();
    m_stroke.pts.append(toFull(decPos));
    m_stroking = true;
    m_lastCanvas = decPos;
    canvasSegment(decPos, decPos);
}

void SpotHeal::paintDot(QPointF decPos)
{
    if (!m_stroking) {
        paintStart(decPos);
        return;
    }
    m_stroke.pts.append(toFull(decPos));
    canvasSegment(m_lastCanvas, decPos);
    m_lastCanvas = decPos;
}

void SpotHeal::drawStart()
{
    m_stroke = SpotHealOp();
    m_stroke.diameter = strokeDiameter();
    m_stroking = true;
}

void SpotHeal::drawDot(QPointF from, QPointF to)
{
    if (!m_stroking)
        drawStart();
    // Only the first segment adds its start point; later ones are taken to continue the stroke, so
    // two joined segments give three points.
    if (m_stroke.pts.isEmpty())
        m_stroke.pts.append(from);
    m_stroke.pts.append(to);
    if (m_showStroke)
        canvasSegment(toPreview(from), toPreview(to));
}

bool SpotHeal::finishStroke()
{
    const bool had = m_stroking && !m_stroke.pts.isEmpty();
    m_stroking = false;
    canvasClear();
    return had;
}

void SpotHeal::paintEnd()
{
    if (!finishStroke())
        return;
    SpotHealOp op = m_stroke;
    op.kind = SpotHealOp::Heal;
    // Ids are not given back on undo, so a new stroke never shares one with a dropped step.
    op.id = m_nextOpId++;
    pushStep(op);
}

void SpotHeal::drawEnd()
{
    paintEnd();
}

void SpotHeal::clonePaintEnd()
{
    if (!finishStroke())
        return;
    // The previous clone becomes a step first, or is dropped if its source is still unknown. The
    // redo tail goes now because the new clone is not pushed until it is saved.
    if (m_hasEdit)
        saveCloneResult();
    clearRedo();
    m_edit = m_stroke;
    m_edit.kind = SpotHealOp::Clone;
    m_edit.id = m_nextOpId++;
    m_edit.dstShift = QPointF();
    m_edit.srcShift = QPointF();
    m_edit.srcAuto = true;
    m_hasEdit = true;
    ++m_editSerial;
    request(QString());
}

void SpotHeal::setCloneSource(quint64 serial, QPointF srcShift)
{
    // A source is taken once, and only for the clone it was sought for; a late answer for an
    // earlier clone carries an older serial.
    if (!m_hasEdit || serial != m_editSerial || !m_edit.srcAuto)
        return;
    m_edit.srcShift = srcShift;
    m_edit.srcAuto = false;
    emit bReadyToSwitchToCloneEdit();
}

// ---- clone regions ----

QRectF SpotHeal::dstROI() const
{
    return m_hasEdit ? toPreview(m_edit.bounds(m_edit.dstShift)) : QRectF();
}

QRectF SpotHeal::srcROI() const
{
    return m_hasEdit && !m_edit.srcAuto ? toPreview(m_edit.bounds(m_edit.srcShift)) : QRectF();
}

void SpotHeal::cloneMoveDstStart(QPointF imPos)
{
    if (!m_hasEdit)
        return;
    m_dragging = true;
    m_dragSrc = false;
    // Moves are measured from the start of the drag, so skipped events do no harm: from shift (5,
    // 0), anchor (100, 100) and pointer (110, 104) give (15, 4).
    m_dragAnchor = imPos;
    m_dragFrom = m_edit.dstShift;
}

void SpotHeal::cloneMoveDst(QPointF imPos)
{
    if (m_hasEdit && m_dragging && !m_dragSrc)
        m_edit.dstShift = m_dragFrom + (imPos - m_dragAnchor);
}

void SpotHeal::cloneMoveDstEnd()
{
    m_dragging = false;
}

void SpotHeal::cloneMoveSrcStart(QPointF imPos)
{
    // The source cannot be dragged before it has been found.
    if (!m_hasEdit || m_edit.srcAuto)
        return;
    m_dragging = true;
    m_dragSrc = true;
    m_dragAnchor = imPos;
    m_dragFrom = m_edit.srcShift;
}

void SpotHeal::cloneMoveSrc(QPointF imPos)
{
    if (m_hasEdit && m_dragging && m_dragSrc)
        m_edit.srcShift = m_dragFrom + (imPos - m_dragAnchor);
}

void SpotHeal::cloneMoveSrcEnd()
{
    m_dragging = false;
}
