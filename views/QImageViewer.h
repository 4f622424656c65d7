#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// Shows a QImage one image pixel per item pixel, its top-left corner at the item's origin.
class QImageViewer : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit QImageViewer(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};
