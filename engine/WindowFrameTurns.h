#pragma once

#include <QObject>

// One Qt Quick window's frames, in turns at the driver (GLTurns). Its slots are connected
// directly to the window's scene-graph signals, so they run on the thread that renders it.
//
// A sync turn lasts from beforeSynchronizing to afterSynchronizing; a render turn from
// beforeRendering to frameSwapped. A render turn that no swap ends (a grab reads the frame
// back instead) ends once that thread next processes its events.
class WindowFrameTurns : public QObject
{
    Q_OBJECT
public:
    explicit WindowFrameTurns(QObject *window);

    // Whether the calling thread holds a frame turn of generation gen (0: of any generation).
    static bool holdsRenderTurn(unsigned long long gen = 0);
    // Any thread: whether a render turn of generation gen is still held somewhere.
    static bool renderTurnHeld(unsigned long long gen);

public slots:
    void syncStarting();
    void syncDone();
    void renderStarting();
    void frameSwapped();
};
