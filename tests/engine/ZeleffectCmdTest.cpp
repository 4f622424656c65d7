// Command ids on the real engine: every id completes exactly once, in queue order, never
// superseded; dropped, failed and disabled requests complete with bSuccess false.
#include "EngineTask.h"
#include "TImprocServer.h"
#include "TestEffect.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// One completion as the effect's signal reported it. The size is empty if no image came with it.
struct Done
{
    int uid;
    bool ok;
    QSize size;
};

// "mode" 0 passes the input through (scaled by "gain" so each run differs), 1 gives no image,
// 2 throws.
class ModeProc : public TImProc
{
public:
    explicit ModeProc(QObject *effect) : TImProc(effect) {}
    ESTImage updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap params) override
    {
        const int mode = params.value("mode").toInt();
        // Thrown from inside the processor, so the engine has to catch it and still complete the
        // request.
        if (mode == 2)
            throw std::runtime_error("injected");
        if (mode == 1)
            return ESTImage();
        cv::Mat rgba = in.toRGBA();
        // A depth of -1 keeps 8 bits per channel. The gain applies to all four channels, alpha
        // included.
        rgba.convertTo(rgba, -1, params.value("gain").toDouble());
        return ESTImage(rgba, 1, QPoint());
    }
};

class ModeEffect : public Zeleffect
{
public:
    ModeEffect() : Zeleffect(0)
    {
        // The defaults have to be in place before setParams copies them into the current
        // parameters.
        setDefaultValue("mode", 0);
        setDefaultValue("gain", 1.0);
        setParams(defaultParams());
        setInput(ESTImage(cv::Mat(6, 8, CV_8UC4, cv::Scalar(40, 80, 120, 255)), 1, QPoint()));
        // The lambda has no receiver object, so it runs in whichever thread emits the signal. done
        // and tags have no lock and rely on that being the thread of the test.
        QObject::connect(this, &Zeleffect::procedCmd, [this](int uid, ESTImage im, bool ok) {
            done.push_back({uid, ok, im.size()});
        });
        QObject::connect(this, &Zeleffect::proced, [this](QString tag, ESTImage) { tags.append(tag); });
    }
    // retire() is called here, while done, tags and this class's createProc() still exist. In the
    // base destructor they would already be gone.
    ~ModeEffect() override { retire(); }
    TImProc *createProc() override { return new ModeProc(this); }

    std::vector<Done> done;
    QStringList tags;
};

// Keeps the worker busy until released (at the latest when it goes out of scope), so that the
// next requests wait in the queue together.
class WorkerHold
{
public:
    WorkerHold()
    {
        // The task gets its own copy of the shared pointer, so the flag stays valid even if the
        // task runs longer than this object lives.
        auto go = m_go;
        TImprocServer::instance()->addCmd(new EngineTask(
            [go] {
                QElapsedTimer t;
                t.start();
                // The limit of 120 seconds frees the worker even if the flag is never set.
                while (!go->load() && t.elapsed() < 120000)
                    QThread::msleep(1);
            },
            std::make_shared<std::atomic<bool>>(false)));
    }
    // Releasing here as well covers an ASSERT that leaves the test early. Declared after the
    // effect, the hold is also destroyed before it, so the worker is let go before the effect
    // retires.
    ~WorkerHold() { release(); }
    void release() { m_go->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_go = std::make_shared<std::atomic<bool>>(false);
};

// Counts completions per id, for tests that do not fix the order in which they arrive.
int countOf(const std::vector<Done> &done, int uid)
{
    int n = 0;
    for (const Done &d : done)
        n += d.uid == uid ? 1 : 0;
    return n;
}

} // namespace

TEST(ZeleffectCmd, IdsCompleteOnceInOrderAndAreNeverSuperseded)
{
    ASSERT_TRUE(engineRunning());
    ModeEffect e;
    WorkerHold hold;
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) {
        e.setValue("gain", 1.0 + 0.1 * i);
        ids.push_back(e.proc()); // back to back: tagged requests like these would supersede
    }
    e.proc(QStringLiteral("preview"));
    // The second preview replaces the first, which still waits right in front of it, so a single
    // tag is expected below.
    e.proc(QStringLiteral("preview"));
    hold.release();
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_GT(ids[i], ids[i - 1]);
    EXPECT_GT(ids.front(), 0);
    ASSERT_TRUE(waitUntil([&] { return e.done.size() >= ids.size() && !e.tags.isEmpty(); }));
    // Gives a wrong second completion time to arrive. processEvents then delivers what is waiting,
    // so the exact count below means something.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    ASSERT_EQ(e.done.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(e.done[i].uid, ids[i]);
        EXPECT_TRUE(e.done[i].ok);
        EXPECT_EQ(e.done[i].size, QSize(8, 6));
    }
    EXPECT_EQ(e.tags, QStringList{"preview"});
}

TEST(ZeleffectCmd, IdsAreUniqueAcrossEffects)
{
    ModeEffect a, b;
    // The declarators are evaluated from left to right, so the three calls run in the order x, y,
    // z. The ids come from one sequence shared by both effects.
    const int x = a.proc(), y = b.proc(), z = a.proc();
    EXPECT_LT(x, y);
    EXPECT_LT(y, z);
    ASSERT_TRUE(waitUntil([&] { return a.done.size() == 2 && b.done.size() == 1; }));
    EXPECT_EQ(a.done[0].uid, x);
    EXPECT_EQ(b.done[0].uid, y);
    EXPECT_EQ(a.done[1].uid, z);
}

TEST(ZeleffectCmd, FailuresCompleteWithFalse)
{
    ASSERT_TRUE(engineRunning());
    struct Case
    {
        const char *what;
        int mode;
        bool disable;
    };
    const Case cases[] = {{"no result", 1, false}, {"exception", 2, false}, {"disabled", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModeEffect e;
        e.setValue("mode", c.mode);
        e.setEnable(!c.disable);
        // Even a disabled effect hands out a valid id, because the caller waits for a completion
        // under it.
        const int uid = e.proc();
        EXPECT_GT(uid, 0);
        EXPECT_TRUE(e.done.empty()); // never inside proc()
        ASSERT_TRUE(waitUntil([&] { return !e.done.empty(); }));
        QThread::msleep(60);
        QCoreApplication::processEvents();
        ASSERT_EQ(e.done.size(), 1u);
        EXPECT_EQ(e.done[0].uid, uid);
        EXPECT_FALSE(e.done[0].ok);
        EXPECT_TRUE(e.done[0].size.isEmpty());
    }
    // A disabled effect's tag request does nothing and returns -1.
    ModeEffect off;
    off.setEnable(false);
    EXPECT_EQ(off.proc(QStringLiteral("t")), -1);
}

TEST(ZeleffectCmd, CancelledAndDroppedRequestsCompleteWithFalse)
{
    ASSERT_TRUE(engineRunning());
    ModeEffect e;
    WorkerHold hold;
    const int a = e.proc();
    const int b = e.proc();
    // Both requests belong to this effect and nothing stands between them, so the cancel reaches
    // both. The next request is queued afterwards and must run.
    e.toCancel(); // drops both from the queue
    const int c = e.proc();
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return e.done.size() == 3; }));
    QThread::msleep(60);
    QCoreApplication::processEvents();
    ASSERT_EQ(e.done.size(), 3u);
    EXPECT_EQ(countOf(e.done, a), 1);
    EXPECT_EQ(countOf(e.done, b), 1);
    EXPECT_EQ(countOf(e.done, c), 1);
    // Just the request made after the cancel may succeed.
    for (const Done &d : e.done)
        EXPECT_EQ(d.ok, d.uid == c) << d.uid;

    // Requests of an effect destroyed while they wait are dropped without a call into it.
    WorkerHold holdAgain;
    {
        // The signal handlers of this effect capture its address, so a completion after the
        // closing brace would touch a dead object.
        ModeEffect gone;
        gone.proc();
        gone.proc();
    }
    holdAgain.release();
    ModeEffect after;
    // This request waits behind the dropped ones, so its completion shows that the worker got past
    // them.
    const int d = after.proc();
    ASSERT_TRUE(waitUntil([&] { return after.done.size() == 1; }));
    EXPECT_EQ(after.done[0].uid, d);
    EXPECT_TRUE(after.done[0].ok);
}

TEST(ZeleffectCmd, PresetTextRequestAndDefaults)
{
    ASSERT_TRUE(engineRunning());
    ModeEffect e;
    // The same string argument can be a preset or a tag. A typed JSON object is applied as a
    // preset and returns an id; plain text such as "t" below is a tag and returns -1.
    const int uid = e.proc(QStringLiteral("{\"gain\":{\"double\":0.5}}"));
    EXPECT_GT(uid, 0);
    EXPECT_DOUBLE_EQ(e.params().value("gain").toDouble(), 0.5);
    EXPECT_EQ(e.params().value("mode").toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return e.done.size() == 1; }));
    EXPECT_EQ(e.done[0].uid, uid);
    EXPECT_TRUE(e.done[0].ok);
    // The first channel is 40 in the input, and 40 * 0.5 = 20 shows that the preset was used for
    // the run.
    EXPECT_EQ(e.output().toRGBA().at<cv::Vec4b>(0, 0)[0], 20);

    EXPECT_EQ(e.proc(QStringLiteral("t")), -1);
    ASSERT_TRUE(waitUntil([&] { return e.tags.size() == 1; }));
    // A tag request reports through the other signal and adds no entry here.
    EXPECT_EQ(e.done.size(), 1u);

    e.setValue("mode", 1);
    e.setDefault();
    EXPECT_EQ(e.params(), e.defaultParams());
}
