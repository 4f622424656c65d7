#include "WindowFrameTurns.h"
#include "GLTurns.h"
#include "RenderThreadTurns.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace {

const QEvent::Type kEndRenderTurn = QEvent::Type(QEvent::registerEventType());

struct EndRenderTurnEvent : QEvent
{
    explicit EndRenderTurnEvent(unsigned long long g) : QEvent(kEndRenderTurn), gen(g) {}
    unsigned long long gen;
};

std::atomic<unsigned long long> g_lastGen{0};
std::mutex g_heldMutex;
std::set<unsigned long long> g_heldRenderTurns;

void setHeld(unsigned long long gen, bool held)
{
    if (gen == 0)
        return;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    if (held)
        g_heldRenderTurns.insert(gen);
    else
        g_heldRenderTurns.erase(gen);
}

void endTurnOfThisThread(bool finish);

// Lives on the rendering thread: ends a render turn once that thread processes its events.
class TurnEnder : public QObject
{
public:
    bool event(QEvent *e) override;
};

// The frame turn of the calling thread.
struct ThreadTurn
{
    bool held = false;
    unsigned long long gen = 0; // of the render turn, 0 for a sync turn
    std::unique_ptr<TurnEnder> ender;

    ~ThreadTurn()
    {
        // The thread ends holding a turn (a grab just before its window went away).
        if (held)
            endTurnOfThisThread(false);
    }
};

thread_local ThreadTurn t_turn;

void takeTurnOfThisThread()
{
    if (t_turn.held)
        return;
    GLTurns::decide();
    GLTurns::begin();
    t_turn.held = GLTurns::depth() > 0;
    t_turn.gen = 0;
}

void endTurnOfThisThread(bool finish)
{
    if (!t_turn.held)
        return;
    setHeld(t_turn.gen, false);
    t_turn.held = false;
    t_turn.gen = 0;
    GLTurns::end(finish);
}

bool TurnEnder::event(QEvent *e)
{
    if (e->type() != kEndRenderTurn)
        return QObject::event(e);
    if (t_turn.held && t_turn.gen == static_cast<EndRenderTurnEvent *>(e)->gen)
        endTurnOfThisThread(true);
    return true;
}

} // namespace

WindowFrameTurns::WindowFrameTurns(QObject *window) : QObject(window)
{
    connect(window, SIGNAL(beforeSynchronizing()), this, SLOT(syncStarting()), Qt::DirectConnection);
    connect(window, SIGNAL(afterSynchronizing()), this, SLOT(syncDone()), Qt::DirectConnection);
    connect(window, SIGNAL(beforeRendering()), this, SLOT(renderStarting()), Qt::DirectConnection);
    connect(window, SIGNAL(frameSwapped()), this, SLOT(frameSwapped()), Qt::DirectConnection);
}

bool WindowFrameTurns::holdsRenderTurn(unsigned long long gen)
{
    return t_turn.held && t_turn.gen != 0 && (gen == 0 || t_turn.gen == gen);
}

bool WindowFrameTurns::renderTurnHeld(unsigned long long gen)
{
    std::lock_guard<std::mutex> lock(g_heldMutex);
    return g_heldRenderTurns.count(gen) > 0;
}

void WindowFrameTurns::syncStarting()
{
    takeTurnOfThisThread();
}

void WindowFrameTurns::syncDone()
{
    endTurnOfThisThread(true);
}

void WindowFrameTurns::renderStarting()
{
    takeTurnOfThisThread();
    if (!t_turn.held)
        return;
    setHeld(t_turn.gen, false);
    t_turn.gen = ++g_lastGen;
    setHeld(t_turn.gen, true);
    // A swap ends the turn; a grab does not: the next round of this thread's event processing
    // does, or, when the thread sleeps after the grab, a frame request that wakes it.
    if (!t_turn.ender)
        t_turn.ender.reset(new TurnEnder);
    QCoreApplication::postEvent(t_turn.ender.get(), new EndRenderTurnEvent(t_turn.gen));
    if (RenderThreadTurns *turns = RenderThreadTurns::instance())
        turns->checkRenderTurnLater(parent(), t_turn.gen);
}

void WindowFrameTurns::frameSwapped()
{
    endTurnOfThisThread(true);
}
