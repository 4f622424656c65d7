/*
 * Paints the image with QPainter, converted to the display's colours. draw() stores it and fits
 * the item to it; paint() converts and transforms it on every call. A mutex guards the image
 * wherever it is stored or read during normal use.
 */
#include "TImageView.h"

#include "ColorManager.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

// The mutex is recursive because draw() resizes the item while holding it, and a handler of the
// size signals may call input() on the same thread.
TImageView::TImageView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , mutex(new QMutex(QMutex::Recursive))
{
    QTimer::singleShot(100, this, &TImageView::initialize);
    // Nothing is painted while hidden: paint again when shown.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update(QRect());
    });
}

TImageView::~TImageView()
{
    delete mutex;
    image = ESTImage();
}

void TImageView::draw(ESTImage arg)
{
    QMutexLocker lock(mutex);
    image = arg;
    const QSize s = arg.size();
    // An empty image is stored but causes no resize or repaint request.
    if (s.width() > 0 && s.height() > 0) {
        setContentsSize(s);
        setSize(QSizeF(s.width(), s.height()));
        update(QRect());
    }
}

ESTImage TImageView::input() const
{
    QMutexLocker lock(mutex);
    return image;
}

void TImageView::setInput(const ESTImage &im)
{
    draw(im);
    emit inputChanged();
}

void TImageView::initialize()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    ColorManager::instance().setDisplayProfileForWindow(w);
    connect(w, &QWindow::screenChanged, this, &TImageView::screenChange, Qt::UniqueConnection);
}

void TImageView::screenChange(QScreen *)
{
    QMutexLocker lock(mutex);
    if (image.isEmpty() || !window())
        return;
    ColorManager::instance().setDisplayProfileForWindow(window());
    // A repaint is enough, since paint() applies the profile afresh each time.
    update(QRect());
}

void TImageView::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    QMutexLocker lock(mutex);
    if (image.isEmpty())
        return;
    QImage img = image.toQImage();
    ColorManager::instance().displayTransformImage(img);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawImage(0, 0, img);
}
