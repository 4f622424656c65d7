/*
 * Holds the image on the item side, while the renderer reads it and the redraw serial during
 * synchronization. draw() fits the item to the image; a screen change renews the display profile
 * and asks for another drawing.
 */
#include "TGLImageView.h"

#include "ColorManager.h"
#include "TGLImageViewRenderer.h"

#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

TGLImageView::TGLImageView(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{
    // Resizing the item alone must not recreate the framebuffer; the renderer invalidates it when
    // the image size differs.
    setTextureFollowsItemSize(false);
    QTimer::singleShot(100, this, &TGLImageView::initialize);
}

void TGLImageView::initResources()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(viewshaders);
        return true;
    }();
    Q_UNUSED(once)
}

QQuickFramebufferObject::Renderer *TGLImageView::createRenderer() const
{
    return new TGLImageViewRenderer;
}

void TGLImageView::draw(ESTImage arg)
{
    const QSize s = arg.size();
    if (s.width() <= 0 || s.height() <= 0)
        return;
    m_image = arg;
    if (implicitWidth() != s.width())
        setImplicitWidth(s.width());
    if (width() != s.width())
        setWidth(s.width());
    if (implicitHeight() != s.height())
        setImplicitHeight(s.height());
    if (height() != s.height())
        setHeight(s.height());
    update();
}

void TGLImageView::initialize()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    ColorManager::instance().setDisplayProfileForWindow(w);
    // initialize is a public slot, so a repeated call must not connect twice.
    connect(w, &QWindow::screenChanged, this, &TGLImageView::screenChange, Qt::UniqueConnection);
}

void TGLImageView::screenChange(QScreen *)
{
    if (m_image.isEmpty() || !window())
        return;
    ColorManager::instance().setDisplayProfileForWindow(window());
    ++m_redrawSerial;
    update();
}
