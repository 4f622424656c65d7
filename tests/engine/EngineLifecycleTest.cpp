// Engine start and shut-down; each case runs in its own process (the engine starts once).
#include "EngineTask.h"
#include "TImProc.h"
#include "TImpServer.h"
#include "TImprocServer.h"
#include "TImprocWorker.h"
#include "Zeleffect.h"

#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Atomic because the engine thread may change these while the test thread reads them. They start
// at zero for each case only because each runs in its own process.
std::atomic<int> g_execs{0}, g_freed{0}, g_procsDeleted{0};
std::atomic<QThread *> g_procDeletedOn{nullptr};

class CountingCmd : public ZelCmd
{
public:
    CountingCmd() : ZelCmd(nullptr, QStringLiteral("count"), ProcParam) {}
    ~CountingCmd() override { ++g_freed; }
    // Never replacing another command keeps every queued one separate, so the freed count can be
    // exact.
    bool supersedes(const ZelCmd *) const override { return false; }
    void exec() override { ++g_execs; }
};

class CountingProc : public TImProc
{
public:
    explicit CountingProc(QObject *effect) : TImProc(effect) {}
    ~CountingProc() override
    {
        ++g_procsDeleted;
        // Records the thread that runs the destructor, which the test compares with the engine's
        // own.
        g_procDeletedOn = QThread::currentThread();
    }
    ESTImage updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap) override { return in; }
};

class CountingEffect : public Zeleffect
{
public:
    CountingEffect() { setInput(ESTImage(cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(9)), 1, QPoint())); }
    // Called here, while the derived object is still whole; in the base destructor virtual calls
    // would no longer reach createProc().
    ~CountingEffect() override { retire(); }
    TImProc *createProc() override { return new CountingProc(this); }
};

} // namespace

TEST(Lifecycle, ExitDeletesProcessorsFreesQueuedCommandsAndFinishes)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    TImprocServer *server = TImprocServer::instance();
    // Taken now because thread() returns null after cleanup.
    QThread *engineThread = server->thread();
    CountingEffect effect;
    QSignalSpy proced(&effect, &Zeleffect::proced);
    effect.proc("t");
    // Waiting for one finished pass makes sure that a processor exists for exit() to delete.
    ASSERT_TRUE(proced.wait(60000));

    QSignalSpy changed(&facade, &TImpServer::runningChanged), finished(&facade, &TImpServer::finished);
    facade.stop();
    // The commands are added only after the stop has been reported, so they stay queued and
    // g_execs remains 0.
    ASSERT_TRUE(changed.wait(60000));
    for (int i = 0; i < 3; ++i)
        server->addCmd(new CountingCmd());
    effect.proc("queued");
    facade.exit();
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_GE(changed.count(), 2);
    EXPECT_FALSE(changed.last().at(0).toBool());
    EXPECT_FALSE(facade.running());
    EXPECT_EQ(server->state(), int(TImprocServer::Finished));
    EXPECT_EQ(g_procsDeleted, 1);
    EXPECT_EQ(g_procDeletedOn, engineThread);
    EXPECT_EQ(TImprocServer::glFunctions(), nullptr);

    // After the end nothing is queued and nothing runs; everything queued is freed.
    server->addCmd(new CountingCmd());
    // A command added after the end is freed at once, while the three queued earlier live until
    // cleanup(), which brings the count to 4.
    EXPECT_EQ(g_freed, 1);
    facade.exit();
    TImpServer::cleanup();
    EXPECT_EQ(server->worker(), nullptr);
    EXPECT_EQ(server->thread(), nullptr);
    EXPECT_EQ(g_freed, 4);
    EXPECT_EQ(g_execs, 0);
    // Delivers any signal still pending, so that a second finished from the repeated exit() would
    // be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

TEST(Lifecycle, ExitRightAfterStartStillFinishes)
{
    TImpServer facade;
    QSignalSpy finished(&facade, &TImpServer::finished);
    facade.exit();
    // The signal may already have arrived during exit(); wait() only notices new ones and would
    // then time out.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
    EXPECT_EQ(TImprocServer::instance()->state(), int(TImprocServer::Finished));
    TImpServer::cleanup();
}

// Run under a context version the engine refuses.
TEST(Lifecycle, StartupFailureIsReportedAndTheShellCanQuit)
{
    TImpServer facade;
    QSignalSpy errors(&facade, &TImpServer::error), finished(&facade, &TImpServer::finished);
    ASSERT_TRUE(errors.wait(60000));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "It seems openGL 2.0 is not supported");
    EXPECT_FALSE(facade.running());
    TImprocServer *server = TImprocServer::instance();
    EXPECT_EQ(server->glVersion(), 0);
    EXPECT_EQ(server->thread(), nullptr);

    CountingEffect effect;
    effect.proc("t");
    server->addCmd(new CountingCmd());
    // With no engine running the command is freed immediately, and neither it nor the effect's
    // request stays in the queue.
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(server->worker()->queueSize(), 0);

    // Even without an engine thread, exit() has to report finished, or a shell waiting for it
    // could not close.
    facade.exit();
    EXPECT_TRUE(finished.wait(60000));
    TImpServer::cleanup();
}
