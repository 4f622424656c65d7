// The real kvauralo on the test's X server: single instance, launch modes, plug-in mode
// against segments made here, local clients, and documents that give no window.
#include "IpcParamBlock.h"
#include "IpcRunNames.h"
#include "ProgramRunner.h"
#include "ShMemSegment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kvtest;

// The same user's kvauralo, with the same name, on a display of its own (another desktop session
// with the same runtime folder) for the whole run: it never counts as this session's instance.
class OtherSession : public ::testing::Environment
{
public:
    // Stays empty until the server has reported its display number, so an empty text tells the
    // tests that no second X server came up.
    std::string display;
    std::unique_ptr<Program> program;

    void SetUp() override
    {
        // Xvfb is given no display number: with -displayfd it picks a free one and writes it into
        // this pipe once found, so the read below both learns the number and waits for the server.
        // The child inherits the write end because neither end is marked close-on-exec.
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        char *argv[] = {const_cast<char *>("Xvfb"), const_cast<char *>("-displayfd"), const_cast<char *>(fd.c_str()),
                        const_cast<char *>("-screen"), const_cast<char *>("0"), const_cast<char *>("1024x768x24"),
                        const_cast<char *>("-nolisten"), const_cast<char *>("tcp"), nullptr};
        if (posix_spawnp(&m_server, "Xvfb", nullptr, nullptr, argv, environ) != 0)
            m_server = -1;
        // The write end must be closed here before the read. While this process still held it, a
        // server that died without writing would never cause an end of file, and the read would
        // block for good.
        close(fds[1]);
        // The zero fill and the read of at most 31 bytes keep a terminator for atoi, which stops
        // at the newline: "7\n" becomes ":7".
        char buf[32] = {};
        const ssize_t n = m_server > 0 ? read(fds[0], buf, sizeof buf - 1) : 0;
        close(fds[0]);
        if (n <= 0)
            return;
        display = ":" + std::to_string(std::atoi(buf));
        // Kept as a member so that the settings folder exists for as long as the program runs, not
        // just during this call.
        m_config.reset(new QTemporaryDir);
        // Same executable and same argv0 as start(KV_PROGRAM) in the tests. The DISPLAY entry
        // replaces the inherited one, which puts this instance into another session.
        program = std::make_unique<Program>(KV_PROGRAM, KV_PROGRAM, std::vector<std::string>{},
                                            std::vector<std::string>{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                                                     "XDG_CONFIG_HOME=" + m_config->path().toStdString()});
    }
    // The program's window on its display, once it is up.
    std::string window(int seconds)
    {
        // The same polling as waitWindowOf, but each xdotool call gets this session's DISPLAY, as
        // it would otherwise search the test's own display. Without a program the loop is skipped
        // and the result is empty at once.
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (program && Clock::now() < end) {
            const std::string id = runCapture("DISPLAY=" + display + " xdotool search --onlyvisible --pid " +
                                              std::to_string(program->pid) + " 2>/dev/null | head -1");
            if (!id.empty())
                return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
    void TearDown() override
    {
        // The program goes first: the destructor of Program kills and reaps it if it still runs.
        // Ending the server before it would take the display away from a running client.
        program.reset();
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

private:
    // -1 means that no server was started; both the read in SetUp and the kill in TearDown depend
    // on it.
    pid_t m_server = -1;
    std::unique_ptr<QTemporaryDir> m_config;
};

// Registered during static initialisation, so it is set up before the first test. googletest owns
// and deletes the object; this pointer is only for access.
OtherSession *const g_otherSession =
    static_cast<OtherSession *>(::testing::AddGlobalTestEnvironment(new OtherSession));

class ProgramTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    std::vector<std::string> env;
    // googletest builds a new fixture for each test, so each test gets the names of its own
    // newRun() call.
    const IpcRunNames run = IpcRunNames::newRun(); // the plug-in-mode runs' segments
    void SetUp() override
    {
        // The run's entry must stay last: ASecondPluginRunIsRefusedThroughItsOwnSegments exchanges
        // it through back().
        env = {"XDG_CONFIG_HOME=" + home.path().toStdString(), "QT_QPA_PLATFORM=xcb", run.environmentEntry()};
        // The program's daily update check asks a closed port on this machine, never the real host.
        QDir().mkpath(home.path() + "/Korvane Labs");
        // The folder was made first because QFile::open creates no directories. The file is
        // closed, and so written out, when SetUp returns, which is before a test can start the
        // program.
        QFile conf(home.path() + "/Korvane Labs/Korvane Auralo.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[deployment]\nupdateUrl=http://127.0.0.1:9/korvaneauralo.txt\n");
    }
    // The caller owns the process. When the pointer goes out of scope, also after a failed ASSERT,
    // a process still running is killed and cannot disturb the next test.
    std::unique_ptr<Program> start(const std::string &argv0, const std::vector<std::string> &args = {})
    {
        return std::make_unique<Program>(KV_PROGRAM, argv0, args, env);
    }
    // Ends a run through its window's Esc key.
    void escape(Program &p, const std::string &wid)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The exit code is then
        // still -1000, so the check that follows in most callers fails too.
        pressKey(wid, "Escape");
        ASSERT_TRUE(p.finished(120000));
    }
};

// Both starts use the same argv0 on the same display. The second must show a box, wait for Return
// and end with 0, while the first keeps running.
TEST_F(ProgramTest, ASecondInstanceIsRefusedAndTheFirstRunsOn)
{
    auto first = start(KV_PROGRAM);
    const std::string w1 = waitWindowOf(first->pid);
    ASSERT_FALSE(w1.empty());
    // waitWindowName returns the last title it read when time runs out, so a failure prints the
    // real title. Waiting here also lets the first instance finish loading before the second one
    // starts.
    EXPECT_EQ(waitWindowName(w1, "Korvane Auralo V1.0.1 - Sample image"), "Korvane Auralo V1.0.1 - Sample image");

    auto second = start(KV_PROGRAM);
    const std::string box = waitWindowOf(second->pid);
    ASSERT_FALSE(box.empty());
    // Still running after 300 ms: the process waits for the box to be answered and does not close
    // by itself.
    EXPECT_FALSE(second->finished(300));
    pressKey(box, "Return");
    ASSERT_TRUE(second->finished(120000));
    EXPECT_EQ(second->exitCode, 0);

    EXPECT_FALSE(first->finished(300));
    // The same window id shows that the first instance kept its window. One second is enough as
    // the window is already up.
    EXPECT_EQ(waitWindowOf(first->pid, 1), w1);
    escape(*first, w1);
    EXPECT_EQ(first->exitCode, 0);
}

// The instance made by OtherSession has the same argv0 and user; the display is what separates the
// two. Both must stay usable, and ending one must leave the other alone.
TEST_F(ProgramTest, TheSameUsersInstanceOnAnotherDisplayRunsBesideThisOne)
{
    ASSERT_FALSE(g_otherSession->display.empty()) << "no second X server";
    ASSERT_FALSE(g_otherSession->window(60).empty());
    auto here = start(KV_PROGRAM);
    const std::string w = waitWindowOf(here->pid);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(waitWindowName(w, "Korvane Auralo V1.0.1 - Sample image"), "Korvane Auralo V1.0.1 - Sample image");
    escape(*here, w);
    EXPECT_EQ(here->exitCode, 0);
    // The other session's instance has its own local server and runs on.
    EXPECT_FALSE(g_otherSession->program->finished(0));
    EXPECT_FALSE(g_otherSession->window(1).empty());
}

TEST_F(ProgramTest, AKilledInstanceDoesNotBlockTheNextStart)
{
    auto first = start(KV_PROGRAM);
    ASSERT_FALSE(waitWindowOf(first->pid).empty());
    // SIGKILL leaves the process no chance to clean up, so a socket file of its local server would
    // stay on disk. killHard also waits for the end, so the next start does not meet a process
    // that is still alive.
    first->killHard();
    auto next = start(KV_PROGRAM);
    const std::string w = waitWindowOf(next->pid);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(waitWindowName(w, "Korvane Auralo V1.0.1 - Sample image"), "Korvane Auralo V1.0.1 - Sample image");
    escape(*next, w);
    EXPECT_EQ(next->exitCode, 0);
}

// The executable is the same both times; only the argv0 text differs. The instance key hashes that
// text, so the two starts do not count as one instance.
TEST_F(ProgramTest, DifferentArgv0TextsBothRun)
{
    auto a = start(KV_PROGRAM);
    auto b = start("kvauralo");
    const std::string wa = waitWindowOf(a->pid), wb = waitWindowOf(b->pid);
    ASSERT_FALSE(wa.empty());
    ASSERT_FALSE(wb.empty());
    EXPECT_EQ(waitWindowName(wb, "Korvane Auralo V1.0.1 - Sample image"), "Korvane Auralo V1.0.1 - Sample image");
    escape(*a, wa);
    escape(*b, wb);
    EXPECT_EQ(a->exitCode, 0);
    EXPECT_EQ(b->exitCode, 0);
}

// Builds the socket path on which the program listens: the MD5 of argv0 as 32 hex digits, the user
// id, then 12 hex digits over the session variables. For user 1000 the file name has 32 + 6 + 12 =
// 50 characters. It must match the program's own key exactly. It reads this process's variables,
// which fits because the fixture's env changes none of the three.
QString serverPathFor(const std::string &argv0)
{
    const QByteArray session = qgetenv("DISPLAY") + "\n" + qgetenv("WAYLAND_DISPLAY") + "\n" + qgetenv("XDG_RUNTIME_DIR");
    const QString key = QString::fromLatin1(
                            QCryptographicHash::hash(QByteArray::fromStdString(argv0), QCryptographicHash::Md5).toHex())
                        + "-" + QString::number(getuid()) + "-"
                        + QString::fromLatin1(QCryptographicHash::hash(session, QCryptographicHash::Md5).toHex().left(12));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(key);
}

// One client connects and sends nothing, the other sends 1 MiB. Neither may keep the program from
// handling its Esc key.
TEST_F(ProgramTest, LocalClientsNeverStallTheProgram)
{
    auto p = start(KV_PROGRAM);
    const std::string w = waitWindowOf(p->pid);
    ASSERT_FALSE(w.empty());
    QLocalSocket silent, big;
    silent.connectToServer(serverPathFor(KV_PROGRAM));
    ASSERT_TRUE(silent.waitForConnected(5000)) << silent.errorString().toStdString();
    big.connectToServer(serverPathFor(KV_PROGRAM));
    ASSERT_TRUE(big.waitForConnected(5000));
    big.write(QByteArray(1 << 20, 'm'));
    // The result is not checked, since the test does not depend on how much the program takes. The
    // call only pushes the bytes out, as no event loop runs here.
    big.waitForBytesWritten(2000);
    // the program still answers its keys while both clients stay connected
    pressKey(w, "Escape");
    ASSERT_TRUE(p->finished(120000));
    EXPECT_EQ(p->exitCode, 0);
}

// ---- plug-in mode against segments created here ----

struct Segments
{
    // The test plays the host's part and creates the segments before the program starts. The
    // object must stay in scope until the process has ended and its results have been read.
    std::unique_ptr<ShMemSegment<IpcParamBlock>> params;
    std::unique_ptr<ByteSegment> icc;
    std::unique_ptr<ByteSegment> planes[3];
    IpcParamBlock *block() { return params->data(); }

    // Mode 1 is used for runs that open a window, mode 0 for the silent one. Without planes the
    // three pointers stay null, so planeSum() must not be called on such an object.
    Segments(const IpcRunNames &names, uint8_t mode, bool withPlanes = true, const std::vector<uint8_t> &profile = {})
    {
        const int w = 16, h = 9;
        params.reset(new ShMemSegment<IpcParamBlock>(names.param(), 1));
        IpcParamBlock *b = block();
        b->mode = mode;
        // Set before the start, so any other status seen later was written by the program.
        b->setStatus(KvIpc::kStatusPending);
        b->width = w;
        b->height = h;
        b->rowBytes = IpcParamBlock::rowBytesFor(w);
        b->bytesPerSample = 2;
        b->profileLength = static_cast<int32_t>(profile.size());
        b->strings.reset();
        b->strings.setSlot(0, std::string("{\"host\":{\"i\":3}}"));
        b->strings.count = 1;
        // This segment exists even without a profile. With one it is larger than the data: 600
        // profile bytes give profileLength 600 and a segment of 600 + kIccPadding bytes.
        icc.reset(new ByteSegment(names.icc(), profile.empty() ? KvIpc::kNoProfileBytes
                                                                   : profile.size() + KvIpc::kIccPadding));
        if (!profile.empty())
            std::copy(profile.begin(), profile.end(), icc->data());
        if (!withPlanes)
            return;
        for (int p = 0; p < 3; ++p) {
            planes[p].reset(new ByteSegment(names.plane(p), IpcParamBlock::planeBytesFor(b->rowBytes, h)));
            auto *s = reinterpret_cast<uint16_t *>(planes[p]->data());
            // Fills whole rows, padding included, with values from 0 to 32767. The offset makes
            // the planes differ: their first samples are 0, 977 and 1954, so exchanged planes
            // would change planeSum().
            for (int i = 0; i < h * b->rowBytes / 2; ++i)
                s[i] = static_cast<uint16_t>((i * 41 + p * 977) % 32768);
        }
    }
    // A checksum that depends on order: the samples 1, 2 give 33, but 2, 1 give 63. Overflow
    // simply wraps because the type is unsigned.
    uint64_t planeSum()
    {
        uint64_t sum = 0;
        for (auto &p : planes)
            for (int i = 0; i < block()->height * block()->rowBytes / 2; ++i)
                sum = sum * 31 + reinterpret_cast<uint16_t *>(p->data())[i];
        return sum;
    }
};

TEST_F(ProgramTest, PluginRunCancelledByEscapeKeepsTheHostImage)
{
    auto standalone = start(KV_PROGRAM);
    Segments seg(run, 1);
    // Taken before the plug-in starts, so a change to even one sample during the run shows up in
    // the comparison below.
    const uint64_t before = seg.planeSum();
    auto plugin = start("Korvane_Auralo");
    const std::string wp = waitWindowOf(plugin->pid);
    ASSERT_FALSE(wp.empty());
    EXPECT_EQ(waitWindowName(wp, "Korvane Auralo V1.0.1 - Photoshop Plugin"), "Korvane Auralo V1.0.1 - Photoshop Plugin");
    // the stand-alone instance runs beside it
    const std::string ws = waitWindowOf(standalone->pid);
    ASSERT_FALSE(ws.empty());
    escape(*plugin, wp);
    EXPECT_EQ(plugin->exitCode, 0);
    EXPECT_EQ(seg.block()->status(), KvIpc::kStatusCancelled);
    EXPECT_EQ(seg.planeSum(), before);
    ASSERT_EQ(seg.block()->strings.count, 1);
    EXPECT_EQ(seg.block()->strings.slot(0), "{\"host\":{\"i\":3}}");
    EXPECT_EQ(seg.params->lock(), 0);
    escape(*standalone, ws);
}

// A second plug-in run while the program is busy with one: refused at once through its own
// segments with the in-use text, no window; the first run goes on.
TEST_F(ProgramTest, ASecondPluginRunIsRefusedThroughItsOwnSegments)
{
    Segments seg(run, 1);
    auto first = start("Korvane_Auralo");
    const std::string w = waitWindowOf(first->pid);
    ASSERT_FALSE(w.empty());
    const IpcRunNames other = IpcRunNames::newRun();
    Segments second(other, 1);
    const uint64_t before = second.planeSum();
    std::vector<std::string> otherEnv = env;
    // Replaces the last entry, the run's names, so the refused process finds the second set of
    // segments and writes its answer there.
    otherEnv.back() = other.environmentEntry();
    Program refused(KV_PROGRAM, "Korvane_Auralo", {}, otherEnv);
    ASSERT_TRUE(refused.finished(120000));
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(second.block()->status(), KvIpc::kStatusError);
    EXPECT_EQ(second.block()->error(), KvIpc::kMemoryInUseText);
    EXPECT_EQ(second.planeSum(), before);
    EXPECT_EQ(second.params->lock(), 0);
    // The refusal must not touch the first run's block: it is still pending here and turns to
    // cancelled only after Esc.
    EXPECT_EQ(seg.block()->status(), KvIpc::kStatusPending);
    escape(*first, w);
    EXPECT_EQ(seg.block()->status(), KvIpc::kStatusCancelled);
}

// Each case has its own scope, so its segments are destroyed before the next case uses the same
// names.
TEST_F(ProgramTest, PluginRunsThatCannotGoAheadEndAtOnce)
{
    {
        Segments seg(run, 1);
        // Changes one guard byte of the third plane before the start, which the program must
        // notice and report.
        seg.planes[2]->guard()[3] = 0x07;
        auto p = start("Korvane_Auralo");
        ASSERT_TRUE(p->finished(120000));
        // An exit code of -1 reaches the parent as 255; finished() casts it to signed char, which
        // gives -1 again.
        EXPECT_EQ(p->exitCode, -1);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
        EXPECT_EQ(seg.block()->error(), "IPC memory verify fail");
    }
    {
        // The parameter block and the profile segment exist, only the planes are missing, so the
        // error can still be written to the block.
        Segments seg(run, 1, false);
        auto p = start("Korvane_Auralo");
        ASSERT_TRUE(p->finished(120000));
        EXPECT_EQ(p->exitCode, -1);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
    }
    {
        auto p = start("Korvane_Auralo"); // no segment at all
        ASSERT_TRUE(p->finished(120000));
        EXPECT_EQ(p->exitCode, -1);
    }
    {
        // silent, with a host profile that is no profile: ends by itself
        Segments seg(run, 0, true, std::vector<uint8_t>(600, 0x5a));
        auto p = start("Korvane_Auralo");
        ASSERT_TRUE(p->finished(120000));
        // The exit code is 0 although the run failed; the failure shows only in the block's status
        // and text.
        EXPECT_EQ(p->exitCode, 0);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
        EXPECT_EQ(seg.block()->error(), "unknown error from GUI");
        EXPECT_EQ(seg.params->lock(), 0);
    }
}

TEST_F(ProgramTest, TheOtherSessionsInstanceOutlivedTheRun)
{
    ASSERT_TRUE(g_otherSession->program);
    // Even with 0 ms, finished() asks waitpid once, because its loop looks at the clock only after
    // the first round. A process that has ended is therefore noticed.
    EXPECT_FALSE(g_otherSession->program->finished(0));
}

TEST_F(ProgramTest, DocumentsWithoutAWindowEndAtOnce)
{
    for (const char *doc : {"NotAWindow.qml", "EngineNoWindow.qml"}) {
        // KV_TEST_QML_DIR must be an absolute path: its leading slash completes the file URL.
        const std::string url = std::string("file://") + KV_TEST_QML_DIR + "/" + doc;
        {
            Program p(KV_PROBE, KV_PROBE, {}, {"KVTEST_MAIN_URL=" + url, "XDG_CONFIG_HOME=" + home.path().toStdString()});
            ASSERT_TRUE(p.finished(120000)) << doc;
            EXPECT_EQ(p.exitCode, -1) << doc;
        }
        {
            // The same document as a plug-in run: besides the exit code, the failure must also
            // reach the host through the block.
            Segments seg(run, 1);
            Program p(KV_PROBE, "Korvane_Auralo", {}, {"KVTEST_MAIN_URL=" + url, run.environmentEntry()});
            ASSERT_TRUE(p.finished(120000)) << doc;
            EXPECT_EQ(p.exitCode, -1) << doc;
            EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError) << doc;
            EXPECT_EQ(seg.params->lock(), 0) << doc;
        }
    }
}

} // namespace
