/*
 * Stores the image it is given, takes over its size and repaints; a null image leaves the size
 * alone and paints nothing.
 */
#include "QImageViewer.h"

#include <QPainter>

QImageViewer::QImageViewer(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void QImageViewer::setImage(const QImage &image)
{
    m_image = image;
    if (!image.isNull()) {
        setImplicitSize(image.width(), image.height());
        setSize(QSizeF(image.width(), image.height()));
    }
    update();
    emit imageChanged();
}

void QImageViewer::paint(QPainter *painter)
{
    if (!m_image.isNull())
        painter->drawImage(QPointF(0, 0), m_image);
}
