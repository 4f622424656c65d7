#pragma once

#include <QObject>

// Closes a modal file dialog that no test asked for. A click or key that lands on "Save as..."
// or "Open" by mistake opens the program's real dialog, whose own event loop would otherwise
// hold the test until the run's timeout; the dialog is cancelled at once and a warning naming it
// fails the test.
class ModalDialogGuard : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of the application.
    static void install();
    // The next file dialog is a test's own: left to it.
    static void expectFileDialog();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
