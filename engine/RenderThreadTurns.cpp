/*
 * Attaches one WindowFrameTurns to each Qt Quick window seen in the application's events, and
 * wakes a window whose render turn is still held after a delay. instance() is null until install()
 * has run with a QGuiApplication, which owns the filter.
 */
#include "RenderThreadTurns.h"
#include "WindowFrameTurns.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {
RenderThreadTurns *g_instance = nullptr;
const char kHooked[] = "_kvFrameTurns";
// Longer than any swap or read-back of a frame.
const int kGrabTurnCheckMs = 100;
} // namespace

RenderThreadTurns::RenderThreadTurns(QObject *parent) : QObject(parent) {}

void RenderThreadTurns::install()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (g_instance || !app)
        return;
    g_instance = new RenderThreadTurns(app);
    app->installEventFilter(g_instance);
}

RenderThreadTurns *RenderThreadTurns::instance()
{
    return g_instance;
}

bool RenderThreadTurns::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Expose || type == QEvent::PlatformSurface) &&
        watched->isWindowType() && watched->inherits("QQuickWindow") && !watched->property(kHooked).isValid()) {
        // Marked first, so later Show or Expose events of this window attach no second hook.
        watched->setProperty(kHooked, true);
        new WindowFrameTurns(watched);
    }
    return false;
}

void RenderThreadTurns::checkRenderTurnLater(QObject *window, unsigned long long gen)
{
    QPointer<QObject> w(window);
    // The queued call starts the timer on this object's own thread, whichever thread asked. The
    // QPointer turns null if the window dies during the wait.
    QMetaObject::invokeMethod(
        this,
        [this, w, gen] {
            QTimer::singleShot(kGrabTurnCheckMs, this, [w, gen] {
                if (w && WindowFrameTurns::renderTurnHeld(gen))
                    QMetaObject::invokeMethod(w, "update");
            });
        },
        Qt::QueuedConnection);
}
