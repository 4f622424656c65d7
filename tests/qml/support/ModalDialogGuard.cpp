/*
 * An event filter on the application catches the Show event of a modal QFileDialog: it lets the
 * dialog pass while the count of expected ones is above zero, or else warns and rejects it through
 * a queued call.
 */
#include "ModalDialogGuard.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <atomic>

namespace {

std::atomic<int> g_expected{0};

} // namespace

void ModalDialogGuard::install()
{
    qApp->installEventFilter(new ModalDialogGuard(qApp));
}

void ModalDialogGuard::expectFileDialog()
{
    ++g_expected;
}

bool ModalDialogGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *dialog = qobject_cast<QFileDialog *>(watched);
    if (!dialog || !dialog->isModal())
        return false;
    // Each expectFileDialog() pays for one dialog: after two calls two pass and the third is
    // cancelled.
    if (g_expected > 0) {
        --g_expected;
        return false;
    }
    qWarning("KVQMLTEST UNEXPECTED modal file dialog \"%s\": no test asked for it (a click or key meant "
             "for something else?); cancelled",
             qPrintable(dialog->windowTitle()));
    // Cancelled from inside its own event loop.
    QPointer<QFileDialog> guarded(dialog);
    QTimer::singleShot(0, dialog, [guarded] {
        if (guarded)
            guarded->reject();
    });
    return false;
}
