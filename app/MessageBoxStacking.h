#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// Keeps the program's message boxes above its main window (the window named "kvMainWindow"):
// each box is made transient for the main window before it is shown, so that a window manager
// keeps it above that window, and the shown boxes are raised again whenever the main window is
// shown or raised after them, which is all that orders windows without a window manager.
// Installed as an event filter on the application.
class MessageBoxStacking : public QObject
{
    Q_OBJECT

public:
    explicit MessageBoxStacking(QObject *parent = nullptr);

    // Raises the shown message boxes above the main window.
    void raiseBoxes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow *mainWindow();

    QPointer<QWindow> m_main;
};
