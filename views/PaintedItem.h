#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

class QImageViewer;

// A canvas that an effect paints brush strokes into on the GUI thread; shown one canvas pixel
// per item pixel, and handed to an image viewer after every change.
class PaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *qimageViewer_p READ imageViewer WRITE setImageViewer NOTIFY imageViewerChanged)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor NOTIFY brushColorChanged)

public:
    explicit PaintedItem(QQuickItem *parent = nullptr);

    QObject *imageViewer() const;
    void setImageViewer(QObject *viewer);
    QColor brushColor() const { return m_color; }
    void setBrushColor(const QColor &c);
    QImage canvas() const { return m_canvas; }

    // Allocates a transparent canvas of w x h pixels.
    Q_INVOKABLE bool createQImage(int w, int h);
    Q_INVOKABLE void clearCanvas();
    // A round brush of the given diameter from a to b (canvas pixels).
    Q_INVOKABLE void drawSegment(QPointF a, QPointF b, qreal diameter);

    void paint(QPainter *painter) override;

signals:
    void imageViewerChanged();
    void brushColorChanged();
    void canvasChanged();

private:
    void changed();

    QImage m_canvas;
    QPointer<QImageViewer> m_viewer;
    QColor m_color = QColor(255, 64, 64);
};
