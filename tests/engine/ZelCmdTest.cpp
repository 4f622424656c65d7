/*
 * Covers the commands that effects send to the engine, the worker's queue that holds them, and the
 * server's table of processors. The queue tests never start the worker: they add commands and
 * compare a text form of what is still queued. The rules at stake are when a newer request
 * replaces an older one, how far a cancel reaches, and that destroys outlive a clear. The server
 * tests execute commands directly on the calling thread and watch the processor count and the
 * error signal.
 */
#include "TImprocServer.h"
#include "TImprocWorker.h"
#include "TestEffect.h"
#include "ZelCmdCancel.h"
#include "ZelCmdDestroy.h"
#include "ZelCmdProcParam.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The result is a raw pointer that somebody must own: the tests either hand it to the worker or
// put it in a unique_ptr.
ZelCmd *req(TestEffect &e, const QString &tag)
{
    return new ZelCmdProcParam(&e, tag, ESTImage(), e.input(), ESTImage(), e.params());
}

// "A:t" for a request of effect A with tag t, "A:destroy" for a destroy.
QStringList describe(const TImprocWorker &w, const TestEffect &a)
{
    QStringList out;
    for (const ZelCmd *c : w.queued()) {
        // Anything that is not effect a is shown as B, so the text is clear with two effects at
        // most.
        const QString who = c->effectId() == a.effectId() ? "A" : "B";
        out << who + ":" + (c->kind() == ZelCmd::Destroy ? QString("destroy") : c->tag());
    }
    return out;
}

} // namespace

TEST(ZelCmd, KindsAndTags)
{
    TestEffect a;
    std::unique_ptr<ZelCmd> p(req(a, "t")), d(new ZelCmdDestroy(&a)), c(new ZelCmdCancel(&a));
    EXPECT_EQ(p->kind(), 2000);
    EXPECT_EQ(d->kind(), 2002);
    EXPECT_EQ(c->kind(), 2003);
    // Destroys and cancels share the empty tag, which matters wherever commands are matched by tag
    // alone.
    EXPECT_TRUE(d->tag().isEmpty());
    EXPECT_TRUE(c->tag().isEmpty());
}

TEST(ZelCmd, RequestSupersedesOnlyTheLastOfItsEffectAndTag)
{
    TestEffect a, b;
    TImprocWorker w;
    w.addCmd(req(a, "t1"));
    // The last queued command has the same effect and tag, so this request takes its place and the
    // queue stays at one.
    w.addCmd(req(a, "t1"));
    EXPECT_EQ(describe(w, a), QStringList({"A:t1"}));
    w.addCmd(req(a, "t2"));
    EXPECT_EQ(describe(w, a), QStringList({"A:t1", "A:t2"}));
    w.addCmd(req(b, "t2"));
    w.addCmd(req(a, "t2")); // behind B's request: the earlier A:t2 stays
    EXPECT_EQ(describe(w, a), QStringList({"A:t1", "A:t2", "B:t2", "A:t2"}));
    // A request never replaces a queued destroy.
    w.addCmd(new ZelCmdDestroy(&a));
    // The empty tag equals the tag of the destroy queued just before, so comparing effect and tag
    // alone would replace the destroy. The kind has to be compared too.
    w.addCmd(req(a, ""));
    EXPECT_EQ(describe(w, a).mid(4), QStringList({"A:destroy", "A:"}));
    w.addCmd(new ZelCmdDestroy(&a));
    // A second destroy directly behind the first adds nothing: one remains.
    w.addCmd(new ZelCmdDestroy(&a));
    EXPECT_EQ(describe(w, a).mid(4), QStringList({"A:destroy", "A:", "A:destroy"}));
}

TEST(ZelCmd, CancelRemovesFromTheTailUntilAnotherEffectOrADestroy)
{
    TestEffect a, b;
    {
        TImprocWorker w;
        w.addCmd(req(a, "1"));
        w.addCmd(req(b, "1"));
        w.addCmd(req(a, "2"));
        // The walk starts at the tail, removes A:2 and stops at B:1, so the older A:1 is not
        // reached.
        w.cancelQueued(new ZelCmdCancel(&a));
        EXPECT_EQ(describe(w, a), QStringList({"A:1", "B:1"}));
    }
    {
        TImprocWorker w;
        w.addCmd(req(a, "1"));
        w.addCmd(new ZelCmdDestroy(&a));
        w.addCmd(req(a, "2"));
        w.addCmd(req(a, "3"));
        // A:3 and A:2 are removed, then the destroy ends the walk. A:1 belongs to the time before
        // the destroy and stays.
        w.cancelQueued(new ZelCmdCancel(&a));
        EXPECT_EQ(describe(w, a), QStringList({"A:1", "A:destroy"}));
    }
}

TEST(ZelCmd, ClearKeepsDestroysAndRemoveCmdsMatchesTags)
{
    TestEffect a, b;
    TImprocWorker w;
    w.addCmd(req(a, "1"));
    w.addCmd(new ZelCmdDestroy(&b));
    w.addCmd(req(b, "g"));
    w.addCmd(new ZelCmdDestroy(&a));
    w.addCmd(req(a, "g"));
    w.removeCmds("none");
    EXPECT_EQ(w.queueSize(), 5);
    // Removal by tag ignores the effect: the "g" requests of both A and B go.
    w.removeCmds("g");
    EXPECT_EQ(describe(w, a), QStringList({"A:1", "B:destroy", "A:destroy"}));
    w.addCmd(req(b, "x"));
    // Executing a destroy is what takes an effect's processor out of the server's table, so a
    // cleared queue must still hold the destroys.
    w.clearQueueKeepDestroy();
    EXPECT_EQ(describe(w, a), QStringList({"B:destroy", "A:destroy"}));
    w.removeCmds(""); // destroys carry the empty tag
    EXPECT_EQ(w.queueSize(), 0);
}

TEST(ZelCmd, EffectIdentityIsNeverReused)
{
    quint64 first;
    {
        TestEffect a;
        first = a.effectId();
    }
    // This object may well get the address the first one had, so an address could not tell the two
    // apart. The id can.
    TestEffect b;
    EXPECT_NE(b.effectId(), first);
}

TEST(TImprocServer, DropsCommandsWhileNotRunning)
{
    TImprocServer *server = TImprocServer::instance();
    ASSERT_FALSE(server->isRunning());
    TestEffect a;
    // Requests, cancels and tag removals all go through the server here, and none may leave
    // anything in the queue.
    a.proc("t");
    a.toCancel();
    server->removeCmds("t");
    EXPECT_EQ(server->worker()->queueSize(), 0);
}

TEST(TImprocServer, ProcessorTableAndCommands)
{
    TImprocServer *server = TImprocServer::instance();
    QSignalSpy errors(server, &TImprocServer::error);
    {
        TestEffect a;
        // The first call creates the processor for this id; later calls with the same id return
        // the same pointer.
        TImProc *p = server->getTImproc(&a, a.effectId());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(server->getTImproc(&a, a.effectId()), p);
        EXPECT_EQ(server->improcCount(), 1);

        // Without an OpenGL context the processor's check fails once, with the reason.
        std::unique_ptr<ZelCmd> r(req(a, "t"));
        r->exec();
        r->exec();
        EXPECT_EQ(p->glState(), 1);
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(), "Required OpenGL V2.0 not supported.");

        // This empties the table, so p must not be used from here on.
        std::unique_ptr<ZelCmd>(new ZelCmdDestroy(&a))->exec();
        EXPECT_EQ(server->improcCount(), 0);
        std::unique_ptr<ZelCmd>(new ZelCmdCancel(&a))->exec(); // nothing left to delete
    }
    TestEffect b;
    server->getTImproc(&b, b.effectId());
    // The server is one shared instance, so clearing it also leaves no processor behind for other
    // tests.
    server->clearImprocs();
    EXPECT_EQ(server->improcCount(), 0);
}
