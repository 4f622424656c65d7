/*
 * Keeps one premultiplied ARGB canvas and paints strokes into it. Until createQImage has
 * succeeded, clearCanvas and drawSegment do nothing. All three end in changed(), which passes the
 * canvas to the attached viewer, schedules a repaint and signals.
 */
#include "PaintedItem.h"
#include "QImageViewer.h"

#include <QPainter>

namespace {
const int kMaxSide = 16384;
}

PaintedItem::PaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

QObject *PaintedItem::imageViewer() const
{
    return m_viewer.data();
}

void PaintedItem::setImageViewer(QObject *viewer)
{
    // An object of another type casts to null and so detaches the current viewer.
    auto *v = qobject_cast<QImageViewer *>(viewer);
    if (v == m_viewer)
        return;
    m_viewer = v;
    // A new viewer gets the present canvas at once instead of waiting for the next stroke.
    if (m_viewer)
        m_viewer->setImage(m_canvas);
    emit imageViewerChanged();
}

void PaintedItem::setBrushColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    emit brushColorChanged();
}

bool PaintedItem::createQImage(int w, int h)
{
    // A side of 16384 passes and 16385 is refused; on refusal the previous canvas stays.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    m_canvas = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    m_canvas.fill(Qt::transparent);
    changed();
    return true;
}

void PaintedItem::clearCanvas()
{
    if (m_canvas.isNull())
        return;
    m_canvas.fill(Qt::transparent);
    changed();
}

void PaintedItem::drawSegment(QPointF a, QPointF b, qreal diameter)
{
    if (m_canvas.isNull())
        return;
    QPainter p(&m_canvas);
    p.setRenderHint(QPainter::Antialiasing);
    // A click without movement becomes a filled dot: diameter 10 gives radii of 5.
    if (a == b) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(a, diameter * 0.5, diameter * 0.5);
    } else {
        p.setPen(QPen(m_color, diameter, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(a, b);
    }
    p.end();
    changed();
}

void PaintedItem::changed()
{
    if (m_viewer)
        m_viewer->setImage(m_canvas);
    update();
    emit canvasChanged();
}

void PaintedItem::paint(QPainter *painter)
{
    if (!m_canvas.isNull())
        painter->drawImage(QPointF(0, 0), m_canvas);
}
