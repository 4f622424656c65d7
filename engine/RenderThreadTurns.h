#pragma once

#include <QObject>

// Makes every Qt Quick window of the process take its frames in turns at the OpenGL driver
// (GLTurns). An application-wide event filter hooks each window as it is first shown; the
// window's render thread (or the GUI thread, with the basic render loop) then holds a turn while
// it synchronises, and another while it renders and swaps a frame.
class RenderThreadTurns : public QObject
{
    Q_OBJECT
public:
    // Once per process, when a QGuiApplication exists; later calls do nothing.
    static void install();
    static RenderThreadTurns *instance();

    // GUI thread: a render turn of gen that has not ended by now was taken for a grab whose render
    // thread went to sleep holding it: a frame request wakes that thread, which then ends it.
    void checkRenderTurnLater(QObject *window, unsigned long long gen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit RenderThreadTurns(QObject *parent);
};
