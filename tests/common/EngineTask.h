#pragma once

#include "TImprocServer.h"
#include "ZelCmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// Runs a function on the engine thread (GL context current) through the command queue.
class EngineTask : public ZelCmd
{
public:
    EngineTask(std::function<void()> fn, std::shared_ptr<std::atomic<bool>> done)
        : ZelCmd(nullptr, QStringLiteral("==engineTask=="), ProcParam), m_fn(std::move(fn)), m_done(std::move(done))
    {
    }
    bool supersedes(const ZelCmd *) const override { return false; }
    void exec() override
    {
        m_fn();
        m_done->store(true);
    }

private:
    std::function<void()> m_fn;
    std::shared_ptr<std::atomic<bool>> m_done;
};

// Processes GUI events until pred holds or the time is up.
inline bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

inline bool engineRunning()
{
    return waitUntil([] { return TImprocServer::instance()->isRunning(); });
}

// False when the engine does not run or the task did not finish in time.
inline bool runOnEngine(std::function<void()> fn, int timeoutMs = 60000)
{
    if (!engineRunning())
        return false;
    auto done = std::make_shared<std::atomic<bool>>(false);
    TImprocServer::instance()->addCmd(new EngineTask(std::move(fn), done));
    return waitUntil([&] { return done->load(); }, timeoutMs);
}
