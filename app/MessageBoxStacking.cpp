#include "MessageBoxStacking.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

MessageBoxStacking::MessageBoxStacking(QObject *parent) : QObject(parent) {}

QWindow *MessageBoxStacking::mainWindow()
{
    if (!m_main) {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (w->objectName() == QLatin1String("kvMainWindow")) {
                m_main = w;
                break;
            }
        }
    }
    return m_main;
}

void MessageBoxStacking::raiseBoxes()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            w->raise();
    }
}

bool MessageBoxStacking::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && box->isWindow()) {
            // Sent before the box's window is mapped: the transient parent goes with the mapping.
            QWindow *main = mainWindow();
            QWindow *own = box->windowHandle();
            if (main && own && own != main && own->transientParent() != main) {
                if (!main->handle())
                    main->create();
                own->setTransientParent(main);
            }
            // A box shown again keeps its old place: on top of what is there now.
            if (own && own->handle())
                own->raise();
        } else if (watched == mainWindow()) {
            // The main window is mapped after a box that came while it was being built.
            QTimer::singleShot(0, this, &MessageBoxStacking::raiseBoxes);
        }
    }
    return QObject::eventFilter(watched, event);
}
