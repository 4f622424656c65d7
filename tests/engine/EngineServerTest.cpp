// The live engine: requests from the GUI thread, the queue rules while the worker runs,
// change detection, errors, cancellation, effects dying with queued work, the GL check.
#include "EngineTask.h"
#include "SignalLog.h"
#include "TImProc.h"
#include "TImpServer.h"
#include "TImprocServer.h"
#include "TImprocWorker.h"
#include "ZelRoiImage.h"
#include "Zeleffect.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Counts the processors ProbeEffect::createProc has made since the program began. It is never
// reset, so the tests compare it with a value read beforehand.
std::atomic<int> g_created{0};
// A plain pointer without a lock: updateOutput writes it on the engine's side, and the test reads
// it after proced has arrived, when that run is over.
QThread *g_procThread = nullptr;
QStringList g_ranTags;
QMutex g_ranMutex;
// With g_waitCancel set, updateOutput raises g_inUpdate while it spins, so a test can tell that
// the processor is really executing before it cancels.
std::atomic<bool> g_inUpdate{false};
std::atomic<bool> g_waitCancel{false};

// Copies its input (a new image per run); "throw" throws; with g_waitCancel it spins until cancelled.
class ProbeProc : public TImProc
{
public:
    explicit ProbeProc(QObject *effect) : TImProc(effect) {}
    ESTImage updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap params) override
    {
        g_procThread = QThread::currentThread();
        {
            QMutexLocker lock(&g_ranMutex);
            g_ranTags << params.value("label").toString();
        }
        if (params.value("throw").toBool())
            throw std::runtime_error("probe failure");
        if (g_waitCancel) {
            g_inUpdate = true;
            // The loop gives up after 5000 sleeps of at least 1 ms, so a cancellation that never
            // comes fails the test after some seconds instead of hanging the worker.
            for (int i = 0; i < 5000 && !isCancelled(); ++i)
                QThread::msleep(1);
            g_inUpdate = false;
        }
        return in.isEmpty() ? ESTImage() : ESTImage(in.toRGBA(), in.dec(), in.offset());
    }
};

class ProbeEffect : public Zeleffect
{
public:
    // The three defaults are declared before setParams copies them, so a probe starts with a full
    // set of parameters. The label travels in them to updateOutput, where it is recorded in
    // g_ranTags.
    explicit ProbeEffect(const QString &label = "p") : Zeleffect(0, nullptr)
    {
        setDefaultValue("label", label);
        setDefaultValue("amount", 1);
        setDefaultValue("throw", false);
        setParams(defaultParams());
        setInput(ESTImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(10, 20, 30, 255)), 1, QPoint()));
    }
    // retire() is called here because the object is still a ProbeEffect at this point. Once this
    // destructor has ended, a virtual call to createProc would no longer reach the override above.
    ~ProbeEffect() override { retire(); }
    TImProc *createProc() override
    {
        ++g_created;
        return new ProbeProc(this);
    }
};

TImprocWorker *worker()
{
    return TImprocServer::instance()->worker();
}

// Stops the worker taking commands and waits until it has seen it.
void pause(TImpServer &facade)
{
    // The spy exists before stop() is called, so the worker's answer cannot slip by between the
    // two.
    QSignalSpy changed(&facade, &TImpServer::runningChanged);
    facade.stop();
    ASSERT_TRUE(changed.wait(60000));
    // The signal carries true and running() stays true after stop(): both tell that the engine is
    // up, not that it is taking commands.
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(facade.running());
}

// Afterwards the commands have run, but signals sent to the GUI thread may still sit in its event
// loop, so callers process events or wait on a spy before counting them.
void resumeAndDrain(TImpServer &facade)
{
    facade.start();
    EXPECT_TRUE(waitUntil([] { return worker()->queueSize() == 0; }));
    EXPECT_TRUE(runOnEngine([] {})); // the last taken command has finished
}

// Writes the queue as text, naming effects by their position in the list: with {&a, &b}, a request
// "1" of a reads "A:1". An effect outside the list shows as "?".
QString queueOf(const QList<const Zeleffect *> &effects)
{
    QStringList out;
    for (const ZelCmd *c : worker()->queued()) {
        // This compares pointers without following them, so a command whose effect is already
        // deleted can be listed too.
        const int who = effects.indexOf(c->effect());
        out << QString("%1:%2").arg(who < 0 ? QString("?") : QString(QChar('A' + who)),
                                     c->kind() == ZelCmd::Destroy ? QString("destroy") : c->tag());
    }
    return out.join(' ');
}

// Keeps the signals of one effect in order of arrival. take() empties the log, so a test step sees
// just the signals it caused itself.
struct EffectLog
{
    SignalLog log;
    explicit EffectLog(Zeleffect &e)
    {
        log.watch(&e, &Zeleffect::updateStarted, "start");
        log.watch(&e, &Zeleffect::outputChanged, "output");
        log.watch(&e, &Zeleffect::proced, "proced");
    }
    // The signals seen since the last call.
    QString take()
    {
        const QString s = log.events.join(' ');
        log.events.clear();
        return s;
    }
};

// Every test starts and ends with a running worker and an empty queue.
class Engine : public ::testing::Test
{
protected:
    void SetUp() override { settle(); }
    void TearDown() override { settle(); }
    // start() comes first because a test that ended early may have left the worker stopped, and
    // its queue would then never empty. The closing processEvents() delivers signals still on
    // their way to the GUI thread, so they don't count in the next test.
    static void settle()
    {
        ASSERT_TRUE(engineRunning());
        TImprocServer::instance()->start();
        ASSERT_TRUE(waitUntil([] { return worker()->queueSize() == 0; }));
        ASSERT_TRUE(runOnEngine([] {}));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Engine, StartsRunningWithItsFacts)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    EXPECT_TRUE(facade.running());
    // Versions are coded as major * 100 + minor * 10, so 320 stands for OpenGL 3.2.
    EXPECT_EQ(facade.supportGL32C(), TImprocServer::instance()->glVersion() >= 320);
    EXPECT_FALSE(facade.supportGLES3());
    EXPECT_TRUE(facade.openGLInfo().startsWith("OpenGL Info: GL_VENDOR: "));
    EXPECT_NE(TImprocServer::instance()->thread(), QThread::currentThread());
    EXPECT_EQ(TImprocServer::instance()->thread()->priority(), QThread::LowPriority);
}

TEST_F(Engine, RequestRunsOnWorkerAndResultArrivesOnGuiThread)
{
    ASSERT_TRUE(engineRunning());
    ProbeEffect e;
    EffectLog log(e);
    QThread *procedThread = nullptr;
    QString procedTag;
    // No context object is given, so Qt runs this lambda on whichever thread emits the signal.
    // That is what makes procedThread evidence of where proced is emitted.
    QObject::connect(&e, &Zeleffect::proced, [&](QString tag, ESTImage) {
        procedThread = QThread::currentThread();
        procedTag = tag;
    });
    QSignalSpy proced(&e, &Zeleffect::proced);

    e.proc("==procPreviewTag==");
    ASSERT_TRUE(proced.wait(60000));
    EXPECT_EQ(procedTag, "==procPreviewTag==");
    EXPECT_EQ(procedThread, QThread::currentThread());
    EXPECT_EQ(g_procThread, TImprocServer::instance()->thread());
    EXPECT_EQ(log.take(), "start output proced");
    EXPECT_EQ(e.output().size(), QSize(8, 8));

    // The same request again: nothing recomputed, only the tag.
    e.proc("again");
    ASSERT_TRUE(proced.wait(60000));
    EXPECT_EQ(log.take(), "proced");

    // A changed parameter only: recomputed without preparing again.
    e.setValue("amount", 2);
    e.proc("again");
    ASSERT_TRUE(proced.wait(60000));
    EXPECT_EQ(log.take(), "start output proced");
}

TEST_F(Engine, RegionWithBadParametersKeepsThePreviousOutputWithoutError)
{
    TImpServer facade;
    QSignalSpy errors(&facade, &TImpServer::error);
    ZelRoiImage roi;
    roi.setFullInput(ESTImage(cv::Mat(40, 60, CV_8UC4, cv::Scalar(1, 2, 3, 255)), 1, QPoint()));
    roi.setValue("dec", 2);
    roi.setValue("size", QSize(10, 10));
    QSignalSpy proced(&roi, &Zeleffect::proced);
    roi.proc("view");
    ASSERT_TRUE(proced.wait(60000));
    const ESTImage good = proced.last().at(1).value<ESTImage>();
    EXPECT_EQ(good.size(), QSize(10, 10));
    // One offset is negative, the other lies 400 rows down an image of 40 rows. In both cases
    // proced must still arrive, and sharesWith() shows that it brings the very same pixels as
    // before, not an equal copy.
    for (const QVariant &offset : {QVariant(QPoint(-4, 0)), QVariant(QPoint(0, 400))}) {
        roi.setValue("offset", offset);
        roi.proc("view");
        ASSERT_TRUE(proced.wait(60000));
        EXPECT_TRUE(proced.last().at(1).value<ESTImage>().sharesWith(good));
    }
    // The offset is made valid again first, so that a dec of 0 is the one bad parameter left.
    roi.setValue("offset", QPoint());
    roi.setValue("dec", 0);
    roi.proc("view");
    ASSERT_TRUE(proced.wait(60000));
    EXPECT_TRUE(proced.last().at(1).value<ESTImage>().sharesWith(good));
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(Engine, QueueRulesWhileTheWorkerRuns)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    ProbeEffect a("a"), b("b");
    const QList<const Zeleffect *> ab{&a, &b};
    pause(facade);

    // The same tag twice from one effect leaves one entry. The same tag from another effect, or
    // another tag from the same one, gets its own: four calls make three entries.
    a.proc("1");
    a.proc("1");
    b.proc("1");
    a.proc("2");
    EXPECT_EQ(queueOf(ab), "A:1 B:1 A:2");
    // Drops A:2 but leaves A:1, so cancelling an effect this way does not clear its whole share of
    // the queue.
    a.toCancel();
    EXPECT_EQ(queueOf(ab), "A:1 B:1");
    facade.removeCmds("none");
    EXPECT_EQ(worker()->queueSize(), 2);

    ProbeEffect *c = new ProbeEffect("c");
    c->proc("3");
    delete c; // its request goes, its destroy is queued
    // A:1 and B:1 were waiting and c added a third. Deleting c takes its request out and puts a
    // destroy in, so the count is still 3.
    ASSERT_EQ(worker()->queueSize(), 3);
    EXPECT_EQ(worker()->queued().last()->kind(), int(ZelCmd::Destroy));
    a.proc("4");
    // With true the waiting commands stay: A:1, B:1, the destroy and A:4. Without it the requests
    // go, but the destroy has to survive, or the processor of a dead effect would not be deleted.
    facade.cancelProc(true);
    EXPECT_EQ(worker()->queueSize(), 4);
    facade.cancelProc();
    ASSERT_EQ(worker()->queueSize(), 1);
    EXPECT_EQ(worker()->queued().first()->kind(), int(ZelCmd::Destroy));

    // Stopped: requests wait, in order, and run after start().
    g_ranTags.clear();
    a.setValue("amount", 5);
    a.proc("x");
    b.setValue("amount", 5);
    b.proc("y");
    // Long enough for a worker that wrongly kept going to take something. The three waiting are
    // the destroy and the requests x and y.
    QThread::msleep(250);
    EXPECT_EQ(worker()->queueSize(), 3);
    QSignalSpy changed(&facade, &TImpServer::runningChanged);
    resumeAndDrain(facade);
    // These are the labels of the effects, not the tags x and y. The destroy leaves no label
    // because it runs no updateOutput.
    EXPECT_EQ(g_ranTags.join(' '), "a b");
    ASSERT_TRUE(changed.count() >= 1 || changed.wait(60000)); // queued from the worker's thread
    EXPECT_TRUE(changed.at(0).at(0).toBool());
}

// A command queued while the worker waits idle is taken at once, not at the end of the wait.
TEST_F(Engine, RequestAfterAnIdleSpellWakesTheWorker)
{
    ASSERT_TRUE(engineRunning());
    worker()->setIdleWaits(60000, 60000, 60000); // so a missed wake-up shows
    // Gives the worker time to enter its 60 s wait. If the wake-up were missed, the task would
    // start far beyond the 30 s limit checked below.
    QThread::msleep(2000);
    QElapsedTimer queued;
    std::atomic<qint64> takenAfter{-1};
    queued.start();
    EXPECT_TRUE(runOnEngine([&] { takenAfter = queued.elapsed(); }));
    worker()->setIdleWaits(100, 500, 1000);
    // It stays at -1 if the task never ran.
    EXPECT_GE(takenAfter.load(), 0);
    EXPECT_LT(takenAfter.load(), 30000);
}

TEST_F(Engine, ThrowingCommandIsReportedOnceAndTheNextRuns)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    QSignalSpy errors(&facade, &TImpServer::error);
    ProbeEffect bad("bad"), good("good");
    bad.setValue("throw", true);
    QSignalSpy badProced(&bad, &Zeleffect::proced), goodProced(&good, &Zeleffect::proced);
    // Both requests are queued while the worker is stopped, so the good one is certain to come
    // right after the one that throws.
    pause(facade);
    bad.proc("t");
    good.proc("t");
    resumeAndDrain(facade);
    QCoreApplication::processEvents();
    // The count is looked at first: if the signal already came during processEvents(), wait()
    // would look for a second one and time out.
    ASSERT_TRUE(goodProced.count() == 1 || goodProced.wait(60000));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Trapped when executing module");
    EXPECT_EQ(badProced.count(), 0);

    // The processor's lock was released: the same effect works again.
    bad.setValue("throw", false);
    bad.proc("t");
    EXPECT_TRUE(badProced.wait(60000));
}

TEST_F(Engine, CancelDropsTheRunningResultAndTheNextRequestRecomputes)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    ProbeEffect e;
    EffectLog log(e);
    g_waitCancel = true;
    e.proc("t");
    // Without this the cancellation could come before the run has begun, and cancelProc(true)
    // leaves waiting requests in place.
    ASSERT_TRUE(waitUntil([] { return g_inUpdate.load(); }));
    facade.cancelProc(true);
    ASSERT_TRUE(runOnEngine([] {}));
    g_waitCancel = false;
    QCoreApplication::processEvents();
    // The probe returns a full image even when cancelled, so the missing output and proced show
    // that the engine itself drops the result.
    EXPECT_EQ(log.take(), "start");
    EXPECT_TRUE(e.output().isEmpty());

    // The same inputs and parameters again: nothing was remembered, so it is computed.
    QSignalSpy proced(&e, &Zeleffect::proced);
    e.proc("t");
    ASSERT_TRUE(proced.wait(60000));
    EXPECT_EQ(log.take(), "start output proced");
}

TEST_F(Engine, EffectDyingWithQueuedRequestsIsNeverTouched)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    pause(facade);
    const int before = g_created;
    ProbeEffect *e = new ProbeEffect();
    e->proc("t1");
    e->proc("t2");
    delete e;
    ASSERT_EQ(worker()->queueSize(), 1);
    EXPECT_EQ(worker()->queued().first()->kind(), int(ZelCmd::Destroy));
    resumeAndDrain(facade);
    // Even the destroy makes no processor for an effect that never had one.
    EXPECT_EQ(g_created, before);

    // Effects dying right after their request, while the worker takes them: no processor is
    // made for a dead effect, and every processor made is deleted again.
    for (int i = 0; i < 40; ++i) {
        ProbeEffect *x = new ProbeEffect();
        x->proc("t");
        // Every third effect dies at once, the others after 0 to 24 ms, so deletions fall before,
        // during and after the run of their request.
        if (i % 3)
            QThread::msleep(i % 25);
        delete x;
    }
    EXPECT_TRUE(waitUntil([] { return worker()->queueSize() == 0; }));
    int left = -1;
    // Asked on the engine thread, behind the commands already queued, so the last destroy has been
    // carried out when the processors are counted.
    ASSERT_TRUE(runOnEngine([&] { left = TImprocServer::instance()->improcCount(); }));
    EXPECT_EQ(left, 0);
}

TEST_F(Engine, EachEffectHasItsOwnProcessor)
{
    ASSERT_TRUE(engineRunning());
    ProbeEffect a, b;
    QSignalSpy pa(&a, &Zeleffect::proced), pb(&b, &Zeleffect::proced);
    const int before = g_created;
    a.proc("t");
    b.proc("t");
    ASSERT_TRUE(pb.count() == 1 || pb.wait(60000));
    ASSERT_TRUE(pa.count() == 1 || pa.wait(60000));
    EXPECT_EQ(g_created, before + 2);
    int count = 0;
    ASSERT_TRUE(runOnEngine([&] { count = TImprocServer::instance()->improcCount(); }));
    EXPECT_EQ(count, 2);
    {
        ProbeEffect gone;
        gone.proc("t");
        // Lets the request of gone run first, so that there is a processor to delete when the
        // block ends. The count then returns to the two of a and b.
        EXPECT_TRUE(runOnEngine([] {}));
    }
    ASSERT_TRUE(runOnEngine([&] { count = TImprocServer::instance()->improcCount(); }));
    EXPECT_EQ(count, 2);
}

TEST_F(Engine, RequirementCheckOfTextureLimits)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    TImprocServer *server = TImprocServer::instance();
    // The server is shared by the tests of this program, so its real limits are kept here and put
    // back at the end.
    const int maxTex = server->glMaxTextureSize(), maxRect = server->glMaxRectangleTextureSize();
    struct Case
    {
        int tex, rect;
        QString error;
    } cases[] = {{4095, 16384, "OpenGL GL_MAX_TEXTURE_SIZE: 4095 <4096"},
                 {4096, 4095, "OpenGL GL_MAX_RECTANGLE_TEXTURE_SIZE: 4095 <4096"},
                 {4096, 4096, ""}};
    // The cases sit on the edge of the limit: 4095 is refused for either size, with the matching
    // message, and 4096 for both is accepted.
    for (const Case &c : cases) {
        server->setGlLimits(c.tex, c.rect);
        QSignalSpy errors(&facade, &TImpServer::error);
        ProbeEffect e;
        QSignalSpy proced(&e, &Zeleffect::proced);
        e.proc("t");
        ASSERT_TRUE(runOnEngine([] {}));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (c.error.isEmpty()) {
            EXPECT_EQ(errors.count(), 0);
            EXPECT_EQ(proced.count(), 1);
        } else {
            ASSERT_EQ(errors.count(), 1) << c.tex << c.rect;
            EXPECT_EQ(errors.at(0).at(0).toString(), c.error);
            EXPECT_EQ(proced.count(), 0);
        }
    }
    server->setGlLimits(maxTex, maxRect);
}

// Run with the context's version and extensions overridden; the expected outcome comes with it.
TEST_F(Engine, RequirementCheckOfTheContext)
{
    TImpServer facade;
    ASSERT_TRUE(engineRunning());
    QSignalSpy errors(&facade, &TImpServer::error);
    ProbeEffect e;
    e.proc("t");
    ASSERT_TRUE(runOnEngine([] {}));
    QCoreApplication::processEvents();
    // An unset or empty variable means that the context has to pass the check.
    const QString expected = QString::fromUtf8(qgetenv("KV_EXPECT_GL_CHECK"));
    if (expected.isEmpty()) {
        EXPECT_EQ(errors.count(), 0);
    } else {
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(), expected);
    }
}
