// Test host (64- and 32-bit) -> plug-in -> launched program side -> result back, through
// real processes and real shared memory.

#include "IpcRunNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <csignal>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#ifdef KV_PROGRAM_DIR
#include "EngineTask.h"
#include "XCoreTextReference.h"
#include "ProgramRunner.h"
#include "RoraVuv.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <QWindow>
#include <opencv2/core.hpp>
#endif

extern char **environ;

namespace {

struct Image
{
    int w = 0, h = 0, maxval = 255;
    std::vector<uint16_t> v; // interleaved RGB
    uint16_t &at(int y, int x, int c) { return v[(static_cast<size_t>(y) * w + x) * 3 + c]; }
    uint16_t at(int y, int x, int c) const { return v[(static_cast<size_t>(y) * w + x) * 3 + c]; }
};

Image makeImage(int w, int h, int maxval)
{
    Image im;
    im.w = w;
    im.h = h;
    im.maxval = maxval;
    im.v.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                im.at(y, x, c) = static_cast<uint16_t>((x * 97 + y * 31 + c * 71) % (maxval + 1));
    im.at(0, 0, 0) = static_cast<uint16_t>(maxval); // white and black samples
    im.at(0, 1, 0) = 0;
    return im;
}

void writePpm(const std::string &path, const Image &im)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << im.w << " " << im.h << "\n" << im.maxval << "\n";
    for (uint16_t s : im.v) {
        if (im.maxval > 255)
            out.put(static_cast<char>(s >> 8));
        out.put(static_cast<char>(s & 0xFF));
    }
}

Image readPpm(const std::string &path)
{
    Image im;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic >> im.w >> im.h >> im.maxval;
    in.get();
    im.v.resize(static_cast<size_t>(im.w) * im.h * 3);
    for (auto &s : im.v) {
        s = static_cast<uint8_t>(in.get());
        if (im.maxval > 255)
            s = static_cast<uint16_t>((s << 8) | static_cast<uint8_t>(in.get()));
    }
    return im;
}

struct HostRun
{
    int exitCode = -1;
    std::multimap<std::string, std::string> report;
    std::map<std::string, std::string> program;
    Image out;
    double seconds = 0;
    std::string get(const std::string &k) const
    {
        auto it = report.find(k);
        return it == report.end() ? std::string("<none>") : it->second;
    }
    std::vector<std::string> all(const std::string &k) const
    {
        std::vector<std::string> r;
        for (auto it = report.lower_bound(k); it != report.upper_bound(k); ++it)
            r.push_back(it->second);
        return r;
    }
};

std::map<std::string, std::string> readKeyValues(const std::string &path)
{
    std::map<std::string, std::string> m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

// Waits until the process has ended (reaping it when it is ours), at most the given time.
bool waitForExit(pid_t pid, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && kill(pid, 0) != 0))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class EndToEnd : public ::testing::TestWithParam<int>
{
protected:
    // Programs the test host leaves running become children of the test, so it can wait for them.
    static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

    std::string dir;
    std::string registry;
    std::string generalSettings; // lines of the program's [General] settings group

    void SetUp() override
    {
        dir = testing::TempDir() + "/kve2e_" + std::to_string(getpid()) + "_" + std::to_string(GetParam());
        mkdir(dir.c_str(), 0700);
        mkdir((dir + "/home").c_str(), 0700);
        mkdir((dir + "/home/Documents").c_str(), 0700);
        mkdir((dir + "/empty").c_str(), 0700);
        registry = dir + "/registry";
        setInstallPath(KV_FAKE_INSTALL_DIR);
    }

    void setInstallPath(const std::string &folder)
    {
        std::ofstream(registry) << "[SOFTWARE\\Korvane Labs\\Korvane Auralo\\InstallPath]\n@=\"" << folder << "\"\n";
    }

    // A test host started and not yet waited for; tag keeps the files of hosts that run at once apart.
    struct PendingHost
    {
        pid_t pid = 0;
        std::string outPath, reportPath, programLog;
        std::chrono::steady_clock::time_point t0;
    };
    std::vector<pid_t> hostPids; // every host started, for the names check

    HostRun run(const Image &in, const std::string &action, std::vector<std::string> options = {},
                std::vector<std::string> extraEnv = {})
    {
        PendingHost host = startHost(in, action, options, extraEnv);
        return finishHost(host);
    }

    PendingHost startHost(const Image &in, const std::string &action, std::vector<std::string> options = {},
                          std::vector<std::string> extraEnv = {}, const std::string &tag = "")
    {
        const std::string inPath = dir + "/in" + tag + ".ppm", outPath = dir + "/out" + tag + ".ppm",
                          reportPath = dir + "/report" + tag + ".txt", programLog = dir + "/program" + tag + ".log";
        writePpm(inPath, in);
        std::remove(reportPath.c_str());
        std::remove(programLog.c_str());
        std::vector<std::string> args;
#ifdef KV_TESTHOST32
        if (GetParam() == 32)
            args = {KV_QEMU_I386, KV_TESTHOST32, KV_PLUGIN32};
        else
#endif
            args = {KV_TESTHOST64, KV_PLUGIN64};
        for (const std::string &a : {inPath, outPath, reportPath})
            args.push_back(a);
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "KVTRACE=", 8) != 0 && std::strncmp(*e, "HOME=", 5) != 0 &&
                std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
                env.push_back(*e);
        env.push_back("KV_REGISTRY_FILE=" + registry);
        env.push_back("KVTEST_ACTION=" + action);
        env.push_back("KVTEST_PROGRAM_LOG=" + programLog);
        env.push_back("HOME=" + dir + "/home");
        {
            // The program's daily update check asks a closed port on this machine, never the real host.
            const std::string conf = dir + "/home/.config/Korvane Labs";
            std::system(("mkdir -p '" + conf + "'").c_str());
            std::ofstream(conf + "/Korvane Auralo.conf")
                << "[General]\n" << generalSettings
                << "[deployment]\nupdateUrl=http://127.0.0.1:9/korvaneauralo.txt\n";
        }
        for (const std::string &e : extraEnv) {
            // "NAME=value" replaces NAME; "-NAME" removes it
            const std::string name = e[0] == '-' ? e.substr(1) + "=" : e.substr(0, e.find('=') + 1);
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const std::string &v) { return v.compare(0, name.size(), name) == 0; }),
                      env.end());
            if (e[0] != '-')
                env.push_back(e);
        }
        std::vector<char *> argv, envp;
        for (auto &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        for (auto &e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        PendingHost host{0, outPath, reportPath, programLog, std::chrono::steady_clock::now()};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/host" + tag + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawn(&host.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            host.pid = 0;
        else
            hostPids.push_back(host.pid);
        return host;
    }

    HostRun finishHost(const PendingHost &host)
    {
        HostRun r;
        if (host.pid == 0)
            return r;
        int status = 0;
        waitpid(host.pid, &status, 0);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - host.t0).count();
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream rep(host.reportPath);
        std::string line;
        while (std::getline(rep, line)) {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                r.report.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
        r.out = readPpm(host.outPath);
        r.program = readKeyValues(host.programLog);
        return r;
    }

    // No name of a run of the hosts started here is left.
    void expectNoSegments() const
    {
        for (const IpcRunNames::Existing &e : IpcRunNames::existingNames())
            EXPECT_EQ(std::count(hostPids.begin(), hostPids.end(), static_cast<pid_t>(e.creator)), 0)
                << e.name << " left behind";
    }

    std::string readTrace() const
    {
        std::ifstream in(dir + "/home/Documents/kvtrace.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_P(EndToEnd, AppliedEightBitRunReturnsTheImageAndTheStrings)
{
    const Image in = makeImage(23, 9, 255);
    const HostRun r = run(in, "invert", {"--replay", "{\"a\":{\"i\":1}}|{\"b\":{\"d\":0.5}}"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.get("pointer-bits"), std::to_string(GetParam()));
    EXPECT_EQ(r.get("result"), "0");
    EXPECT_TRUE(r.all("message").empty());
    for (size_t i = 0; i < in.v.size(); ++i)
        ASSERT_EQ(r.out.v[i], 255 - in.v[i]) << "sample " << i;
    EXPECT_EQ(r.get("read-requests"), std::to_string(3 * in.h)); // one request per row without a selection
    EXPECT_EQ(r.get("write-requests"), "3");
    EXPECT_EQ(r.get("empty-requests"), "1");
    // strings written back under the lock, then recorded at Finish with all 100 slots
    EXPECT_EQ(r.get("strings.count"), "3");
    EXPECT_EQ(r.all("string"), (std::vector<std::string>{"{\"a\":{\"i\":1}}", "{\"b\":{\"d\":0.5}}",
                                                         "{\"kvtest.mode\":{\"i\":1}}"}));
    EXPECT_EQ(r.get("recorded.count"), "3");
    EXPECT_EQ(r.get("recorded.strings"), "100");
    // the program ran with the marker as argv[0], alone, in its install folder
    EXPECT_EQ(r.program.at("argv0"), "Korvane_Auralo");
    EXPECT_EQ(r.program.at("argc"), "1");
    EXPECT_EQ(r.program.at("cwd"), KV_FAKE_INSTALL_DIR);
    expectNoSegments();
}

TEST_P(EndToEnd, UneditedEightBitImageComesBackUnchanged)
{
    const Image in = makeImage(17, 6, 255);
    const HostRun r = run(in, "identity");
    EXPECT_EQ(r.get("result"), "0");
    EXPECT_EQ(r.out.v, in.v);
    expectNoSegments();
}

TEST_P(EndToEnd, HostProfileTravelsWithTheImage)
{
    std::ifstream icc(KV_TEST_ICC, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(icc)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 128u);
    unsigned sum = 0;
    for (unsigned char b : bytes)
        sum = sum * 31u + b;
    Image in = makeImage(16, 4, 255);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < 3; ++c)
                in.at(y, x, c) = static_cast<uint16_t>(32 + x * 13 + y * 3); // greys, above the darkest
    const HostRun r = run(in, "identity", {"--profile", KV_TEST_ICC});
    EXPECT_EQ(r.get("result"), "0");
    EXPECT_EQ(r.program.at("profile"), std::to_string(bytes.size()) + ":" + std::to_string(sum));
    for (size_t i = 0; i < in.v.size(); ++i)
        ASSERT_NEAR(r.out.v[i], in.v[i], 2) << i;
    expectNoSegments();
}

TEST_P(EndToEnd, SixteenBitSelectionIsReadInOneRequestPerPlane)
{
    Image in = makeImage(20, 12, 32768);
    in.at(2, 3, 0) = 32768; // host white and black inside the selection come back exactly inverted
    in.at(2, 4, 0) = 0;
    const int top = 2, left = 3, bottom = 10, right = 19;
    const HostRun r = run(in, "invert", {"--select", "2,3,10,19", "--no-bigdoc"});
    EXPECT_EQ(r.get("result"), "0");
    EXPECT_EQ(r.get("read-requests"), "3");
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int before = in.at(y, x, c);
                const int after = r.out.at(y, x, c);
                if (y >= top && y < bottom && x >= left && x < right)
                    ASSERT_NEAR(after, 32768 - before, 160) << y << "," << x;
                else
                    ASSERT_EQ(after, before) << y << "," << x;
            }
    EXPECT_EQ(r.out.at(2, 3, 0), 0);
    EXPECT_EQ(r.out.at(2, 4, 0), 32768);
    expectNoSegments();
}

TEST_P(EndToEnd, RunsThatDoNotApplyLeaveTheImageUnchanged)
{
    // a cancel is silent; a program error or crash is shown and the host gets a failure
    struct Case { const char *action; const char *status; const char *outcome; const char *message; };
    const Case cases[] = {
        {"cancel", "PX-IPC OutStatus - 1\n", "PX-DoStart() - User Cancelled\n", nullptr},
        {"error", "PX-IPC OutStatus - 2\n", "PX-doStart() - unknown error from GUI\n",
         "Cannot Proceed|unknown error from GUI"},
        {"errornotext", "PX-IPC OutStatus - 2\n", "PX-doStart() - Error: unknown.\n", "Cannot Proceed|Error: unknown."},
        {"badstatus", "PX-IPC OutStatus - 9\n", "PX-doStart() - Error: unknown.\n", "Cannot Proceed|Error: unknown."},
        {"exit", "PX-IPC OutStatus - 255\n", "PX-doStart() - Error: plug-in has crashed.\n",
         "Cannot Proceed|Error: plug-in has crashed."},
        {"crash", "PX-IPC OutStatus - 255\n", "PX-doStart() - Error: plug-in has crashed.\n",
         "Cannot Proceed|Error: plug-in has crashed."},
    };
    const Image in = makeImage(11, 5, 32768);
    for (const Case &c : cases) {
        const HostRun r = run(in, c.action, {"--replay", "keep", "--no-finish"}, {"KVTRACE=1"});
        EXPECT_EQ(r.get("result"), "-128") << c.action;
        EXPECT_EQ(r.out.v, in.v) << c.action;
        EXPECT_EQ(r.all("message"), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>())
            << c.action;
        // the starting strings are recorded at once
        EXPECT_EQ(r.get("recorded.count"), "1") << c.action;
        EXPECT_EQ(r.all("string"), std::vector<std::string>{"keep"}) << c.action;
        const std::string trace = readTrace();
        const size_t status = trace.find(c.status);
        ASSERT_NE(status, std::string::npos) << c.action << "\n" << trace;
        EXPECT_NE(trace.find(c.outcome, status), std::string::npos) << c.action << "\n" << trace;
        expectNoSegments();
    }
}

TEST_P(EndToEnd, ProgramKilledAfterAnsweringKeepsTheStartingStrings)
{
    const Image in = makeImage(8, 4, 255);
    const HostRun r = run(in, "applycrash", {"--replay", "keep"});
    EXPECT_EQ(r.get("result"), "0");
    for (size_t i = 0; i < in.v.size(); ++i)
        ASSERT_EQ(r.out.v[i], 255 - in.v[i]) << i; // the planes as the program left them
    EXPECT_EQ(r.all("string"), std::vector<std::string>{"keep"});
    expectNoSegments();
}

TEST_P(EndToEnd, StringsFromTheProgramAreClampedAndTerminated)
{
    const Image in = makeImage(8, 4, 255);
    const HostRun r = run(in, "badstrings");
    EXPECT_EQ(r.get("result"), "0");
    EXPECT_EQ(r.out.v, in.v); // planes as the host sent them
    EXPECT_EQ(r.get("strings.count"), "100");
    EXPECT_EQ(r.all("string").at(0), std::string(99, 'z'));
    EXPECT_EQ(r.get("recorded.count"), "100");
    expectNoSegments();
}

TEST_P(EndToEnd, ProgramThatCannotBeLaunched)
{
    const Image in = makeImage(8, 4, 255);
    for (const bool keyPresent : {true, false}) {
        if (keyPresent)
            setInstallPath(dir + "/empty");
        else
            std::remove(registry.c_str()); // falls back to the default folder, which is not there
        const HostRun r = run(in, "invert", {"--no-finish"}, {"KVTRACE=1"});
        EXPECT_EQ(r.get("result"), "-128");
        EXPECT_EQ(r.all("message"), std::vector<std::string>{"Cannot Proceed|Error: launch plug-in failure."});
        EXPECT_EQ(r.get("ticks"), "0"); // no wait dialog
        EXPECT_EQ(r.out.v, in.v);
        const std::string trace = readTrace();
        EXPECT_EQ(trace.find("PX-doStart() - Error: cannot read install path registry\n") != std::string::npos,
                  !keyPresent);
        EXPECT_NE(trace.find("PX-doStart(), App Path - " + (keyPresent ? dir + "/empty/" : std::string()) +
                             (keyPresent ? "kvauralo" : "")),
                  std::string::npos);
        expectNoSegments();
    }
}

TEST_P(EndToEnd, SilentAndPlayBackModesReachTheProgram)
{
    const Image in = makeImage(8, 4, 255);
    const HostRun silent = run(in, "invert", {"--replay", "x", "--silent"});
    EXPECT_EQ(silent.all("string").back(), "{\"kvtest.mode\":{\"i\":0}}");
    const HostRun playing = run(in, "invert", {"--replay", "x", "--playing"});
    EXPECT_EQ(playing.all("string").back(), "{\"kvtest.mode\":{\"i\":2}}");
    expectNoSegments();
}

TEST_P(EndToEnd, EscapeEndsTheWaitAtOnce)
{
    const Image in = makeImage(8, 4, 255);
    // Esc as soon as the program has opened the exchange and holds its locks; it keeps
    // running for a while without answering. The user gave up the run: a silent cancel.
    const std::string release = dir + "/release";
    const HostRun r = run(in, "hang", {"--esc-when-file", dir + "/program.log"}, {"KVTEST_RELEASE_FILE=" + release});
    EXPECT_EQ(r.get("result"), "-128");
    EXPECT_TRUE(r.all("message").empty());
    EXPECT_EQ(r.out.v, in.v);
    EXPECT_EQ(r.program.at("opened"), "0");
    EXPECT_EQ(r.program.count("closed"), 0u); // the wait ended while the program still ran
    expectNoSegments();
    // the abandoned program ends on its own; wait for it before the next run uses the names
    std::ofstream(release).flush();
    ASSERT_TRUE(waitForExit(std::stoi(r.program.at("pid")), 60));
    EXPECT_EQ(readKeyValues(dir + "/program.log").count("closed"), 1u);
}

TEST_P(EndToEnd, ProgramKeepingTheParameterLockEndsTheRunWithinTheBound)
{
    const Image in = makeImage(8, 4, 255);
    const HostRun r = run(in, "holdlock", {"--replay", "keep"});
    EXPECT_EQ(r.get("result"), "-128");
    EXPECT_EQ(r.all("message"), std::vector<std::string>{"Cannot Proceed|Error: plug-in has crashed."});
    EXPECT_EQ(r.out.v, in.v); // nothing applied although the planes were written
    EXPECT_EQ(r.all("string"), std::vector<std::string>{"keep"});
    EXPECT_LT(r.seconds, 60.0);
    expectNoSegments();
    const pid_t program = std::stoi(r.program.at("pid"));
    EXPECT_EQ(kill(program, 0), 0); // it still runs, holding the lock
    kill(program, SIGKILL);
    EXPECT_TRUE(waitForExit(program, 60));
}

TEST_P(EndToEnd, FailedPlaneReadStopsBeforeTheProgramStarts)
{
    const Image in = makeImage(12, 6, 255);
    // the fourth read request: a row of plane 0 without a selection, plane 1 with one
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"--fail-read", "4"},
          std::vector<std::string>{"--fail-read", "2", "--select", "1,1,5,10"}}) {
        const HostRun r = run(in, "invert", options, {"KVTRACE=1"});
        EXPECT_EQ(r.get("result"), "-128") << options[1];
        EXPECT_EQ(r.all("message"), std::vector<std::string>{"Cannot Proceed|Error: readInData failure."});
        EXPECT_EQ(r.out.v, in.v);
        EXPECT_EQ(r.get("ticks"), "0"); // no wait
        EXPECT_TRUE(r.program.empty()) << "the program was started";
        EXPECT_EQ(readTrace().find("PX-Launch GUI"), std::string::npos);
        expectNoSegments();
    }
}

TEST_P(EndToEnd, HostileRectanglesAreRefused)
{
    const Image in = makeImage(8, 4, 255);
    // wider than 2^31 (wraps in 32 bits), inverted, planes beyond 2^31 - 1 bytes
    for (const char *rect : {"0,-2147483647,3,2147483647", "3,6,1,2", "0,0,50000,50000"}) {
        const HostRun r = run(in, "invert", {"--select", rect});
        EXPECT_EQ(r.get("result"), "-128") << rect;
        EXPECT_EQ(r.all("message"),
                  std::vector<std::string>{"Cannot Proceed|IPC Memory in use or \\n Image size is too big for the system. "})
            << rect;
        EXPECT_EQ(r.out.v, in.v);
        EXPECT_TRUE(r.program.empty()) << rect;
        expectNoSegments();
    }
}

// Two filter runs at once, 20 ms apart: each program works on its own run's segments and
// each host gets its own image back, edited.
TEST_P(EndToEnd, ConcurrentRunsEachGetTheirOwnImageBack)
{
    const Image a = makeImage(23, 9, 255);
    Image other = makeImage(19, 11, 255);
    for (uint16_t &v : other.v)
        v = static_cast<uint16_t>((v * 7 + 13) % 256);
    const Image &b = other;
    const int rounds = GetParam() == 32 ? 5 : 20; // 32-bit hosts run under an emulator
    for (int i = 0; i < rounds; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        const PendingHost first = startHost(a, "invert", {}, {"KVTEST_DELAY_MS=300"}, "a");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const PendingHost second = startHost(b, "invert", {}, {"KVTEST_DELAY_MS=300"}, "b");
        const HostRun ra = finishHost(first), rb = finishHost(second);
        for (const auto &run : {std::make_pair(&ra, &a), std::make_pair(&rb, &b)}) {
            const HostRun &r = *run.first;
            const Image &in = *run.second;
            EXPECT_EQ(r.get("result"), "0");
            EXPECT_TRUE(r.all("message").empty());
            ASSERT_EQ(r.out.v.size(), in.v.size());
            for (size_t k = 0; k < in.v.size(); ++k)
                ASSERT_EQ(r.out.v[k], 255 - in.v[k]) << "sample " << k;
        }
    }
    expectNoSegments();
}

// Names in the shared-memory folder that are not this run's: another user's (even under this
// user's prefix) do not block a run and stay; those of this user's ended runs are removed.
TEST_P(EndToEnd, NamesOfOthersDoNotBlockARunAndDeadRunsAreCleared)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string uid = std::to_string(geteuid());
    const std::string deadRun = "__korvaneEffects_" + uid + "_" + std::to_string(gone) + "_00112233445566ff";
    const std::vector<std::string> dead{deadRun + "_param", deadRun + "_paramInfo", deadRun + "_plane0"};
    std::vector<std::pair<std::string, uid_t>> planted;
    for (const std::string &n : dead)
        planted.push_back({n, geteuid()});
    if (geteuid() == 0) {
        planted.push_back({"__korvaneEffects_" + uid + "_" + std::to_string(gone) + "_ffeeddccbbaa9988_param", 65534});
        planted.push_back({"__korvaneEffects_65534_" + std::to_string(getpid()) + "_0123456789abcdef_param", 65534});
    }
    for (const auto &p : planted) {
        const int fd = shm_open(("/" + p.first).c_str(), O_CREAT | O_EXCL | O_RDWR, 0644);
        ASSERT_GE(fd, 0) << p.first;
        ASSERT_EQ(fchown(fd, p.second, p.second), 0);
        ASSERT_EQ(ftruncate(fd, 64), 0);
        close(fd);
    }
    const Image in = makeImage(11, 5, 255);
    const HostRun r = run(in, "invert");
    EXPECT_EQ(r.get("result"), "0");
    EXPECT_TRUE(r.all("message").empty());
    ASSERT_EQ(r.out.v.size(), in.v.size());
    EXPECT_EQ(r.out.v[3], 255 - in.v[3]);
    for (const auto &p : planted) {
        struct stat st;
        const bool there = stat(("/dev/shm/" + p.first).c_str(), &st) == 0;
        EXPECT_EQ(there, p.second != geteuid()) << p.first;
        if (there) {
            EXPECT_EQ(st.st_size, 64); // untouched
            shm_unlink(("/" + p.first).c_str());
        }
    }
    expectNoSegments();
}

#ifdef KV_PROGRAM_DIR
// ---- the real program, started by the plug-in from its build folder ----

// Presses key in the first window whose title ends in " - Photoshop Plugin" once it shows, and
// again every period until the run has ended (a key sent before the window, or the screen it
// acts on, is ready is lost). The window gets the X input focus first, which Qt takes as its
// activation; without a window manager nothing else activates it.
std::thread keyWhenShown(std::atomic<bool> &done, const std::string &key, int periodMs = 1000)
{
    return std::thread([&done, key, periodMs] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!done && std::chrono::steady_clock::now() < end) {
            FILE *p = popen("xdotool search --onlyvisible --name ' - Photoshop Plugin$' 2>/dev/null | head -1", "r");
            char wid[64] = {};
            const bool found = p && fgets(wid, sizeof wid, p) && wid[0] >= '0' && wid[0] <= '9';
            if (p)
                pclose(p);
            if (!found) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            wid[std::strcspn(wid, "\n")] = 0;
            const std::string cmd = std::string("xdotool windowfocus --sync ") + wid +
                                    " 2>/dev/null; xdotool key --clearmodifiers " + key;
            std::system(cmd.c_str());
            for (int i = 0; i < periodMs / 100 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

std::thread escapeWhenShown(std::atomic<bool> &done)
{
    return keyWhenShown(done, "Escape");
}

// The module the program opens first, with some parameters away from their defaults: the
// host's strings of an applied run.
QStringList roraVuvStrings()
{
    RoraVuv e;
    QVariantMap p = e.defaultParams();
    p["inverse"] = 1;
    p["postbrightness"] = 30;
    p["postcontrast"] = 40;
    e.setParams(p);
    return e.paramArray();
}

std::string joinStrings(const QStringList &list)
{
    return list.join('|').toStdString();
}

// The effect's own render of an 8-bit host image with these parameters, as RGBA.
cv::Mat roraVuvRender(const Image &in, const QStringList &params)
{
    cv::Mat rgba(in.h, in.w, CV_8UC4);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            rgba.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(in.at(y, x, 0)), static_cast<uchar>(in.at(y, x, 1)),
                                                 static_cast<uchar>(in.at(y, x, 2)), 255);
    RoraVuv e;
    e.setParamArray(params);
    const ESTImage input(rgba, 1, QPoint(0, 0));
    e.setFullInput(input);
    e.setInput(input);
    if (!engineRunning())
        return cv::Mat();
    QSignalSpy proced(&e, &Zeleffect::proced);
    e.proc(QStringLiteral("reference"));
    if (!waitUntil([&] { return !proced.isEmpty(); }, 120000))
        return cv::Mat();
    return proced.first().at(1).value<ESTImage>().toRGBA();
}

// Mean and largest difference of the host's result from the render, over the colour channels.
std::pair<double, int> differenceFromRender(const Image &out, const cv::Mat &render)
{
    if (render.empty() || render.cols != out.w || render.rows != out.h)
        return {1e9, 1 << 20};
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(static_cast<int>(out.at(y, x, c)) - render.at<cv::Vec4b>(y, x)[c]);
                sum += d;
                worst = std::max(worst, d);
            }
    return {sum / (3.0 * out.w * out.h), worst};
}

double meanChange(const Image &a, const Image &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.v.size() && i < b.v.size(); ++i)
        sum += std::abs(static_cast<int>(a.v[i]) - static_cast<int>(b.v[i]));
    return a.v.empty() ? 0 : sum / a.v.size();
}

TEST_P(EndToEnd, RealProgramCancelledByEscapeKeepsTheImageAndStrings)
{
    setInstallPath(KV_PROGRAM_DIR);
    const Image in = makeImage(21, 9, 32768);
    std::atomic<bool> done{false};
    std::thread esc = escapeWhenShown(done);
    const HostRun r = run(in, "none", {"--replay", "keep|{\"b\":{\"i\":2}}", "--no-finish"}, {"KVTRACE=1"});
    done = true;
    esc.join();
    EXPECT_EQ(r.get("result"), "-128");
    EXPECT_EQ(r.out.v, in.v);
    EXPECT_EQ(r.all("string"), (std::vector<std::string>{"keep", "{\"b\":{\"i\":2}}"}));
    EXPECT_NE(readTrace().find("PX-IPC OutStatus - 1\n"), std::string::npos) << readTrace();
    expectNoSegments();
}

// Silent (the host replays the strings without a dialog) and interactive (Ctrl+Return in the
// program's window): the module runs with the host's strings on the host's image, the host gets
// the effect's result and the module's strings.
TEST_P(EndToEnd, RealProgramAppliesTheHostStrings)
{
    setInstallPath(KV_PROGRAM_DIR);
    generalSettings = "showWelcome=false\n";
    const Image in = makeImage(48, 32, 255);
    const QStringList strings = roraVuvStrings();
    const cv::Mat render = roraVuvRender(in, strings);
    ASSERT_FALSE(render.empty());
    std::vector<std::string> expected;
    for (const QString &s : strings)
        expected.push_back(s.toStdString());
    // 32-bit hosts run under an emulator: the silent run only
    const std::vector<bool> modes = GetParam() == 32 ? std::vector<bool>{true} : std::vector<bool>{true, false};
    for (const bool silent : modes) {
        SCOPED_TRACE(silent ? "silent" : "Ctrl+Return");
        std::atomic<bool> done{false};
        std::thread keys;
        if (!silent)
            keys = keyWhenShown(done, "ctrl+Return", 3000);
        std::vector<std::string> options{"--replay", joinStrings(strings)};
        if (silent)
            options.push_back("--silent");
        const HostRun r = run(in, "none", options);
        done = true;
        if (keys.joinable())
            keys.join();
        EXPECT_EQ(r.get("result"), "0");
        EXPECT_TRUE(r.all("message").empty());
        const auto d = differenceFromRender(r.out, render);
        EXPECT_LT(d.first, 0.5);
        EXPECT_LE(d.second, 3);
        EXPECT_GT(meanChange(r.out, in), 10.0); // the effect did change the image
        std::vector<std::string> back = r.all("string");
        std::sort(back.begin(), back.end());
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(back, sorted);
        expectNoSegments();
    }
}

// Host planes the program cannot convert (a damaged profile, a cut one) in a silent run: the
// run ends by itself with an error result and its text, the host image as it was.
TEST_P(EndToEnd, RealProgramSilentWithUnconvertibleHostPlanesFails)
{
    setInstallPath(KV_PROGRAM_DIR);
    std::ifstream icc(KV_TEST_ICC, std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(icc)), std::istreambuf_iterator<char>());
    ASSERT_GT(real.size(), 300u);
    std::vector<std::string> profiles{std::string(700, 'Z'), real.substr(0, 300)};
    if (GetParam() == 32)
        profiles.resize(1); // under an emulator: one case
    for (const std::string &bytes : profiles) {
        const std::string profile = dir + "/damaged.icc";
        std::ofstream(profile, std::ios::binary | std::ios::trunc) << bytes;
        const Image in = makeImage(12, 7, 255);
        const HostRun r = run(in, "none", {"--replay", "keep", "--silent", "--profile", profile, "--no-finish"},
                              {"KVTRACE=1"});
        EXPECT_EQ(r.get("result"), "-128");
        EXPECT_EQ(r.all("message"), std::vector<std::string>{"Cannot Proceed|unknown error from GUI"});
        EXPECT_EQ(r.out.v, in.v);
        EXPECT_EQ(r.all("string"), std::vector<std::string>{"keep"});
        const std::string trace = readTrace();
        EXPECT_NE(trace.find("PX-IPC OutStatus - 2\n"), std::string::npos) << trace;
        EXPECT_LT(r.seconds, 120);
        expectNoSegments();
    }
}

// ---- the plug-in's own windows on the test's X server ----

using kvtest::runCapture;

// The first visible window that xdotool finds with these search arguments, "" after the time.
std::string findWindow(const std::string &search, double seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::string id = runCapture("xdotool search --onlyvisible " + search + " 2>/dev/null | head -1");
        if (!id.empty() || std::chrono::steady_clock::now() >= end)
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool windowGone(const std::string &search, double seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!runCapture("xdotool search --onlyvisible " + search + " 2>/dev/null").empty())
        if (std::chrono::steady_clock::now() >= end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
}

// Name, transient-for window and class of a window, read with xprop.
struct WindowProps
{
    std::string name, transientFor, className;
    int x = 0, y = 0, width = 0, height = 0;
};

WindowProps windowProps(const std::string &id)
{
    WindowProps w;
    std::istringstream props(runCapture("xprop -id " + id + " WM_NAME WM_TRANSIENT_FOR WM_CLASS"));
    std::string line;
    while (std::getline(props, line)) {
        const auto q = line.find('"');
        if (line.rfind("WM_NAME", 0) == 0 && q != std::string::npos)
            w.name = line.substr(q + 1, line.rfind('"') - q - 1);
        else if (line.rfind("WM_CLASS", 0) == 0 && q != std::string::npos)
            w.className = line.substr(q + 1, line.find('"', q + 1) - q - 1);
        else if (line.rfind("WM_TRANSIENT_FOR", 0) == 0 && line.find('#') != std::string::npos)
            w.transientFor = line.substr(line.find('#') + 2);
    }
    std::istringstream info(runCapture("xwininfo -id " + id));
    while (std::getline(info, line)) {
        auto value = [&](const char *key, int &v) {
            const auto k = line.find(key);
            if (k != std::string::npos)
                v = std::atoi(line.c_str() + k + std::strlen(key));
        };
        value("Absolute upper-left X:", w.x);
        value("Absolute upper-left Y:", w.y);
        value("Width:", w.width);
        value("Height:", w.height);
    }
    return w;
}

std::string hexId(WId id)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(id));
    return buf;
}

void pressIn(const std::string &window, const std::string &key)
{
    std::system(("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key --clearmodifiers " + key).c_str());
}

// Dark samples (text) in a rectangle of a shot.
int inkIn(const QImage &im, int x, int y, int w, int h)
{
    int n = 0;
    for (int yy = y; yy < y + h && yy < im.height(); ++yy)
        for (int xx = x; xx < x + w && xx < im.width(); ++xx)
            n += qGray(im.pixel(xx, yy)) < 80;
    return n;
}

// A shot of one window, raised, once it has drawn its text and two shots in a row agree; kept
// in the test's temporary folder for a look.
QImage grabWindow(const std::string &id, const std::string &name)
{
    const std::string path = testing::TempDir() + "/" + name + ".png";
    QImage shot, last;
    for (int i = 0; i < 200; ++i) {
        std::system(("xdotool windowraise " + id + " 2>/dev/null; import -window " + id + " '" + path +
                     "' 2>/dev/null").c_str());
        shot = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB888);
        if (!shot.isNull() && inkIn(shot, 0, 0, shot.width(), shot.height()) > 0 && shot == last)
            break;
        last = shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("screenshot: %s\n", path.c_str());
    return shot;
}

// ---- what the plug-in's windows show, read from their shots ----

// The X core fonts a dialog of the plug-in draws in, the first the server has.
const std::vector<std::string> kDialogFonts{"-*-helvetica-medium-r-normal--12-*-*-*-p-*-iso8859-1", "fixed"};

// The test's own rendering of texts in the dialogs' font.
const XCoreTextReference &dialogFont()
{
    static const std::unique_ptr<XCoreTextReference> font = XCoreTextReference::open(kDialogFonts);
    if (!font) {
        const char *display = std::getenv("DISPLAY");
        std::fprintf(stderr, "none of the dialog fonts on this X server (DISPLAY %s)\n", display ? display : "");
        std::abort();
    }
    return *font;
}

bool dark(QRgb c)
{
    return qGray(c) < 128;
}

// Top-left corners at which `line` (a rendering, black on white) shows in the shot within
// `area`: dark exactly where the rendering is black, and light everywhere else in its box.
std::vector<QPoint> findLine(const QImage &shot, const QImage &line, const QRect &area)
{
    std::vector<QPoint> hits;
    const int w = line.width(), h = line.height();
    std::vector<uint8_t> want(static_cast<size_t>(w) * h), have(static_cast<size_t>(shot.width()) * shot.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            want[static_cast<size_t>(y) * w + x] = dark(line.pixel(x, y));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            have[static_cast<size_t>(y) * shot.width() + x] = dark(shot.pixel(x, y));
    const QRect a = area & shot.rect();
    for (int y0 = a.top(); y0 + h <= a.bottom() + 1; ++y0)
        for (int x0 = a.left(); x0 + w <= a.right() + 1; ++x0) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                same = std::memcmp(&want[static_cast<size_t>(y) * w],
                                   &have[static_cast<size_t>(y0 + y) * shot.width() + x0], static_cast<size_t>(w)) == 0;
            if (same)
                hits.push_back(QPoint(x0, y0));
        }
    return hits;
}

std::string listed(const std::vector<QPoint> &points)
{
    std::string s;
    for (const QPoint &p : points)
        s += " (" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
    return s.empty() ? " nowhere" : s;
}

// A static text as the shot shows it: its paragraphs, each broken between words into rows of
// one line height, the first row's top-left at `origin` (searched for in the whole shot when
// null). Each row is the font's own rendering of its words. Adds the rows' boxes to `drawn`;
// returns the box of the whole text, empty when a row is not where it should be.
QRect expectText(const QImage &shot, const std::string &text, QPoint origin, std::vector<QRect> &drawn)
{
    const XCoreTextReference &font = dialogFont();
    QRect box;
    int row = 0;
    bool known = !origin.isNull();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<std::string> words;
        for (std::size_t i = 0;;) {
            const std::size_t j = para.find(' ', i);
            words.push_back(para.substr(i, j == std::string::npos ? std::string::npos : j - i));
            if (j == std::string::npos)
                break;
            i = j + 1;
        }
        for (std::size_t w = 0; w < words.size(); ++row) {
            // The longest run of the next words that shows as this row.
            const QPoint at = origin + QPoint(0, row * font.lineHeight());
            std::size_t taken = 0;
            QPoint found;
            std::string line, candidate;
            for (std::size_t n = w; n < words.size(); ++n) {
                candidate += (n > w ? " " : "") + words[n];
                // Blanks alone make no row, unless they are the whole paragraph.
                if (candidate.find_first_not_of(' ') == std::string::npos && n + 1 < words.size())
                    continue;
                const QImage rendering = font.render(candidate);
                const std::vector<QPoint> hits =
                    findLine(shot, rendering, known ? QRect(at, rendering.size()) : shot.rect());
                if (hits.size() == 1) {
                    taken = n - w + 1;
                    line = candidate;
                    found = hits[0];
                }
            }
            if (taken == 0) {
                std::size_t k = w;
                while (k + 1 < words.size() && words[k].empty())
                    ++k;
                const std::string first = words[k];
                ADD_FAILURE() << "row " << row << " of \"" << text << "\" (starting \"" << first
                              << "\") is not drawn" << (known ? " at (" + std::to_string(at.x()) + ", " +
                                                                    std::to_string(at.y()) + ")" : std::string())
                              << "; \"" << first << "\" shows at"
                              << listed(findLine(shot, font.render(first), shot.rect()));
                return QRect();
            }
            if (!known) {
                origin = found;
                known = true;
            }
            const QRect r(found, QSize(font.width(line), font.lineHeight()));
            drawn.push_back(r);
            box |= r;
            w += taken;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return box;
}

// Dark samples of the shot outside the boxes of what was recognised in it.
int strayInk(const QImage &shot, const std::vector<QRect> &drawn)
{
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (dark(shot.pixel(x, y)) &&
                std::none_of(drawn.begin(), drawn.end(), [&](const QRect &r) { return r.contains(x, y); }))
                ++n;
    return n;
}

// The colour most of the shot has: the dialog's face.
QRgb faceOf(const QImage &shot)
{
    std::map<QRgb, int> count;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++count[shot.pixel(x, y)];
    return std::max_element(count.begin(), count.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
}

// Push buttons: rectangles at least 16 x 10 framed by one light colour and filled with another,
// both unlike the face, with nothing but dark samples (a caption) on the fill.
std::vector<QRect> findButtons(const QImage &shot)
{
    const QRgb face = faceOf(shot);
    auto at = [&](int x, int y) { return shot.valid(x, y) ? shot.pixel(x, y) : face; };
    std::vector<QRect> buttons;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb edge = at(x, y);
            if (edge == face || dark(edge) || at(x - 1, y) == edge || at(x, y - 1) == edge)
                continue;
            int w = 0, h = 0;
            while (at(x + w, y) == edge)
                ++w;
            while (at(x, y + h) == edge)
                ++h;
            if (w < 16 || h < 10)
                continue;
            bool framed = true;
            for (int i = 0; i < w && framed; ++i)
                framed = at(x + i, y + h - 1) == edge;
            for (int i = 0; i < h && framed; ++i)
                framed = at(x + w - 1, y + i) == edge;
            const QRgb fill = at(x + 1, y + 1);
            if (!framed || fill == edge || fill == face || dark(fill))
                continue;
            bool filled = true;
            for (int yy = y + 1; yy < y + h - 1 && filled; ++yy)
                for (int xx = x + 1; xx < x + w - 1 && filled; ++xx)
                    filled = at(xx, yy) == fill || dark(at(xx, yy));
            if (filled)
                buttons.push_back(QRect(x, y, w, h));
        }
    return buttons;
}

// A warning sign: an amber triangle standing on its base, its width growing from the apex,
// with a black exclamation mark (a bar, then a dot) down its middle. Its box, or an empty one.
QRect findWarningSign(const QImage &shot)
{
    auto amber = [](QRgb c) { return qRed(c) >= 200 && qGreen(c) >= 140 && qGreen(c) <= 230 && qBlue(c) <= 120; };
    auto black = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) < 60; };
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (amber(shot.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    if (box.width() < 24 || box.height() < 24 || std::abs(box.width() - box.height()) > box.width() / 4)
        return QRect();
    // Amber across each row: narrow at the top, the full width at the bottom, centred.
    auto span = [&](int y) {
        int l = -1, r = -1;
        for (int x = box.left(); x <= box.right(); ++x)
            if (amber(shot.pixel(x, y)) || black(shot.pixel(x, y))) {
                if (l < 0)
                    l = x;
                r = x;
            }
        return std::make_pair(l, r);
    };
    const int cx = box.center().x();
    int lastWidth = 0;
    for (int y = box.top(); y <= box.bottom(); y += 2) {
        const auto s = span(y);
        const int width = s.second - s.first + 1;
        if (s.first < 0 || width + 2 < lastWidth || std::abs((s.first + s.second) / 2 - cx) > 2)
            return QRect();
        lastWidth = width;
    }
    if (span(box.top()).second - span(box.top()).first > box.width() / 4 ||
        span(box.bottom()).second - span(box.bottom()).first < box.width() * 3 / 4)
        return QRect();
    // Down the middle: black runs, a bar over a shorter dot.
    std::vector<int> runs;
    bool in = false;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool b = false;
        for (int x = cx - 2; x <= cx + 2; ++x)
            b = b || black(shot.pixel(x, y));
        if (b && !in)
            runs.push_back(0);
        if (b)
            ++runs.back();
        in = b;
    }
    if (runs.size() != 2 || runs[0] <= runs[1])
        return QRect();
    return box.adjusted(-2, -2, 2, 2); // with its outline

}

// The wait dialog as drawn: bitmap 103 at (10, 6) dialog units as drawn at build time, static
// text 4 at (48, 18) and the second text at (47, 33), each the font's own rendering of its exact
// text; nothing else.
void expectWaitDialogDrawn(const QImage &shot)
{
    ASSERT_EQ(shot.size(), QSize(456, 83));
    const QImage picture = QImage(KV_PLUGIN_PICTURE_PNG).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(picture.size(), QSize(48, 48));
    EXPECT_EQ(shot.copy(15, 10, 48, 48), picture);
    std::vector<QRect> drawn{QRect(15, 10, 48, 48)};
    expectText(shot, "You are using a Korvane Labs plug-in.", QPoint(72, 29), drawn);
    expectText(shot, "To return back to Photoshop, go to the plug-in and click \"O.K.\" or \"Cancel\"", QPoint(71, 54),
               drawn);
    EXPECT_EQ(strayInk(shot, drawn), 0) << "dark samples besides the picture and the texts";
}

// The caption of a push button: the font's rendering of it, once, centred in the button.
void expectCaption(const QImage &shot, const QRect &button, const std::string &caption, std::vector<QRect> &drawn)
{
    const QImage rendering = dialogFont().render(caption);
    const std::vector<QPoint> hits = findLine(shot, rendering, button.adjusted(1, 1, -1, -1));
    ASSERT_EQ(hits.size(), 1u) << "caption \"" << caption << "\" in the button at" << listed({button.topLeft()})
                               << ": found at" << listed(hits);
    const QRect r(hits[0], rendering.size());
    EXPECT_LE(std::abs(r.center().x() - button.center().x()), 1) << "caption off the button's centre";
    EXPECT_LE(std::abs(r.center().y() - button.center().y()), 1) << "caption off the button's middle";
    drawn.push_back(r);
}

// The "Cannot Proceed" box as drawn: the warning sign, the exact text to its right, and one push
// button, "OK", centred below both; nothing else. Returns the button's box (empty without one).
QRect expectCannotProceedBox(const QImage &shot, const std::string &text)
{
    std::vector<QRect> drawn;
    const QRect sign = findWarningSign(shot);
    EXPECT_FALSE(sign.isEmpty()) << "no warning sign";
    drawn.push_back(sign);
    const QRect words = expectText(shot, text, QPoint(), drawn);
    const std::vector<QRect> buttons = findButtons(shot);
    EXPECT_EQ(buttons.size(), 1u) << "push buttons";
    const QRect ok = buttons.empty() ? QRect() : buttons[0];
    if (!ok.isEmpty()) {
        drawn.push_back(ok);
        expectCaption(shot, ok, "OK", drawn);
        EXPECT_LE(std::abs(ok.center().x() - (shot.width() - 1) / 2), 1) << "OK not centred";
        EXPECT_GT(ok.top(), std::max(words.bottom(), sign.bottom())) << "OK not below the text and the sign";
    }
    if (!sign.isEmpty() && !words.isEmpty()) {
        EXPECT_LT(sign.right(), words.left()) << "text not right of the sign";
        EXPECT_TRUE(sign.top() <= words.bottom() && words.top() <= sign.bottom()) << "text not beside the sign";
    }
    EXPECT_EQ(strayInk(shot, drawn), 0) << "dark samples besides the sign, the text and OK";
    return ok;
}

// The About box as drawn: string 16000 at static text 3's place (16, 7) dialog units and button 4
// at (13, 100) with the web address; OK and Cancel are hidden. Returns button 4's box.
QRect expectAboutBoxDrawn(const QImage &shot)
{
    std::vector<QRect> drawn;
    expectText(shot, "Korvane Auralo\nFilter plug-in of Korvane Labs.\nCopyright Korvane Labs. All rights reserved.",
               QPoint(24, 11), drawn);
    const std::vector<QRect> buttons = findButtons(shot);
    EXPECT_EQ(buttons.size(), 1u) << "push buttons";
    const QRect web = buttons.empty() ? QRect() : buttons[0];
    if (!web.isEmpty()) {
        EXPECT_EQ(web.topLeft(), QPoint(20, 163));
        EXPECT_EQ(web.height(), 21);
        EXPECT_GE(web.width(), 101);
        drawn.push_back(web);
        expectCaption(shot, web, "http://www.korvanelabs.com", drawn);
    }
    EXPECT_EQ(strayInk(shot, drawn), 0) << "dark samples besides the text and button 4";
    return web;
}

void clickIn(const std::string &window, const QPoint &at)
{
    std::system(("xdotool mousemove --window " + window + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                 " click 1")
                    .c_str());
}

// The host's window: an 800 x 600 window of the test at (100, 80).
class HostWindow
{
public:
    HostWindow()
    {
        m_window.setTitle("kvtesthost window");
        m_window.setGeometry(100, 80, 800, 600);
        m_window.show();
        findWindow("--name '^kvtesthost window$'", 30);
        QCoreApplication::processEvents();
    }
    std::string id() const { return std::to_string(m_window.winId()); }
    std::string hex() const { return hexId(m_window.winId()); }
    WindowProps props() const { return windowProps(hex()); }

private:
    QWindow m_window;
};

// Ends a program the run left behind: Escape in its window until it has ended.
bool endAbandonedProgram(pid_t program)
{
    std::atomic<bool> done{false};
    std::thread esc = escapeWhenShown(done);
    const bool ended = waitForExit(program, 120);
    done = true;
    esc.join();
    return ended;
}

const char *const kWaitDialog = "--name '^Korvane Labs Plugin$'";

// A host run on a thread of its own, joined at the latest when it goes out of scope.
class AsyncRun
{
public:
    template <class F>
    explicit AsyncRun(F f) : m_thread([this, f] { m_run = f(); })
    {
    }
    ~AsyncRun() { join(); }
    const HostRun &join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_run;
    }

private:
    HostRun m_run;
    std::thread m_thread;
};

int pidOfWindow(const std::string &window)
{
    return std::atoi(runCapture("xdotool getwindowpid " + window).c_str());
}

// During a run of the real program the wait dialog is on the host's window with its title,
// texts and picture; when the program answers (cancelled in its own window) it ends by itself.
TEST_P(EndToEnd, RealProgramWaitDialogEndsWhenTheProgramAnswers)
{
    if (GetParam() == 32)
        GTEST_SKIP() << "the 32-bit host's dialog is seen with the stand-in program";
    setInstallPath(KV_PROGRAM_DIR);
    HostWindow host;
    const Image in = makeImage(21, 9, 255);
    AsyncRun runner([&] {
        return run(in, "none", {"--replay", "keep", "--no-finish", "--window", host.id()}, {"KVTRACE=1"});
    });
    const std::string dialog = findWindow(kWaitDialog);
    ASSERT_FALSE(dialog.empty());
    const WindowProps w = windowProps(dialog);
    const WindowProps owner = host.props();
    EXPECT_EQ(w.name, "Korvane Labs Plugin");
    EXPECT_EQ(w.className, "DISSOLVEDIALOG");
    EXPECT_EQ(w.transientFor, host.hex());
    // 304 x 51 dialog units at 1.5 x 1.625 pixels; centred over the host's window, a third of
    // the free height from its top
    EXPECT_EQ(w.width, 456);
    EXPECT_EQ(w.height, 83);
    EXPECT_EQ(w.x, owner.x + (owner.width - 456) / 2);
    EXPECT_EQ(w.y, owner.y + (owner.height - 83) / 3);
    expectWaitDialogDrawn(grabWindow(dialog, "kv_wait_dialog"));
    std::atomic<bool> done{false};
    std::thread esc = escapeWhenShown(done);
    const HostRun &r = runner.join();
    done = true;
    esc.join();
    EXPECT_EQ(r.get("result"), "-128");
    EXPECT_EQ(r.out.v, in.v);
    EXPECT_NE(readTrace().find("PX-IPC OutStatus - 1\n"), std::string::npos);
    EXPECT_TRUE(windowGone(kWaitDialog));
    expectNoSegments();
}

// Esc in the wait dialog gives the run up while the program runs on; a program that is killed
// makes the run fail with the "Cannot Proceed" box on the host's window, closed by Enter.
TEST_P(EndToEnd, RealProgramEscapeInTheWaitDialogAndTheCannotProceedBox)
{
    if (GetParam() == 32)
        GTEST_SKIP() << "the 32-bit host's dialog is seen with the stand-in program";
    setInstallPath(KV_PROGRAM_DIR);
    HostWindow host;
    const Image in = makeImage(21, 9, 255);
    const char *const program = "--name ' - Photoshop Plugin$'";
    {
        AsyncRun runner([&] { return run(in, "none", {"--replay", "keep", "--no-finish", "--window", host.id()}); });
        const std::string dialog = findWindow(kWaitDialog);
        const std::string window = findWindow(program);
        ASSERT_FALSE(window.empty());
        const int pid = pidOfWindow(window);
        ASSERT_GT(pid, 1);
        pressIn(dialog, "Escape");
        const bool ended = windowGone(kWaitDialog);
        EXPECT_TRUE(ended) << "the wait dialog stayed after Escape";
        if (!ended) // the program's end ends the wait
            kill(pid, SIGKILL);
        const HostRun &r = runner.join();
        EXPECT_EQ(r.get("result"), "-128");
        EXPECT_TRUE(r.all("message").empty());
        EXPECT_EQ(r.out.v, in.v);
        expectNoSegments();
        EXPECT_TRUE(endAbandonedProgram(pid));
    }
    {
        AsyncRun runner([&] {
            return run(in, "none", {"--replay", "keep", "--no-finish", "--window", host.id(), "--plugin-boxes"});
        });
        const std::string window = findWindow(program);
        ASSERT_FALSE(window.empty());
        const int pid = pidOfWindow(window);
        ASSERT_GT(pid, 1);
        kill(pid, SIGKILL);
        const std::string box = findWindow("--name '^Cannot Proceed$'");
        ASSERT_FALSE(box.empty());
        const WindowProps w = windowProps(box);
        EXPECT_EQ(w.transientFor, host.hex());
        expectCannotProceedBox(grabWindow(box, "kv_cannot_proceed"), "Error: plug-in has crashed.");
        pressIn(box, "Return");
        const HostRun &r = runner.join();
        EXPECT_EQ(r.get("result"), "-128");
        EXPECT_TRUE(r.all("message").empty()); // shown by the plug-in, not through the host
        EXPECT_EQ(r.out.v, in.v);
        EXPECT_TRUE(windowGone("--name '^Cannot Proceed$'"));
        expectNoSegments();
        EXPECT_TRUE(waitForExit(pid, 60));
    }
}

// Both hosts: the wait dialog with the stand-in program as drawn, given up by Esc or by Enter in it.
TEST_P(EndToEnd, WaitDialogOnTheHostWindowEndsOnEscapeOrEnter)
{
    HostWindow host;
    const Image in = makeImage(8, 4, 255);
    for (const char *key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        std::remove((dir + "/program.log").c_str());
        // The program holds the exchange until the test ends it: only the key ends the wait.
        AsyncRun runner([&] { return run(in, "hang", {"--window", host.id()}, {"KVTEST_DELAY_MS=600000"}); });
        const std::string dialog = findWindow(kWaitDialog);
        ASSERT_FALSE(dialog.empty());
        // the program has opened the exchange before the key
        for (int i = 0; i < 3000 && !std::ifstream(dir + "/program.log").good(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const WindowProps w = windowProps(dialog);
        EXPECT_EQ(w.name, "Korvane Labs Plugin");
        EXPECT_EQ(w.transientFor, host.hex());
        EXPECT_EQ(w.width, 456);
        expectWaitDialogDrawn(grabWindow(dialog, "kv_wait_dialog_host" + std::to_string(GetParam()) + "_" + key));
        pressIn(dialog, key);
        const bool ended = windowGone(kWaitDialog);
        EXPECT_TRUE(ended) << "the wait dialog stayed after " << key;
        if (!ended) // the program's end ends the wait
            kill(std::stoi(readKeyValues(dir + "/program.log")["pid"]), SIGKILL);
        const HostRun &r = runner.join();
        EXPECT_EQ(r.get("result"), "-128");
        EXPECT_TRUE(r.all("message").empty());
        EXPECT_EQ(r.out.v, in.v);
        expectNoSegments();
        ASSERT_EQ(r.program.count("pid"), 1u);
        const pid_t program = std::stoi(r.program.at("pid"));
        EXPECT_EQ(kill(program, 0), 0); // the wait ended while the program still ran
        kill(program, SIGKILL);
        ASSERT_TRUE(waitForExit(program, 60));
    }
}

// The "Cannot Proceed" box that the plug-in draws itself on the host's window, with a one-line
// and a two-line text, closed each way a user closes it: a click on OK, Enter, Esc.
TEST_P(EndToEnd, CannotProceedBoxShowsTheSignTheTextAndOk)
{
    if (GetParam() == 32)
        GTEST_SKIP() << "the 64-bit host covers it";
    HostWindow host;
    const Image in = makeImage(8, 4, 255);
    const char *const boxName = "--name '^Cannot Proceed$'";
    const struct { const char *action; const char *select; const char *text; const char *close; } cases[] = {
        {"crash", nullptr, "Error: plug-in has crashed.", "click"},
        {"invert", "3,6,1,2", "IPC Memory in use or \n Image size is too big for the system. ", "Return"},
        {"crash", nullptr, "Error: plug-in has crashed.", "Escape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.close) + ": " + c.text);
        std::vector<std::string> options{"--window", host.id(), "--plugin-boxes"};
        if (c.select)
            options.insert(options.end(), {"--select", c.select});
        AsyncRun runner([&] { return run(in, c.action, options); });
        const std::string box = findWindow(boxName);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(windowProps(box).transientFor, host.hex());
        const QRect ok = expectCannotProceedBox(grabWindow(box, std::string("kv_cannot_proceed_") + c.close), c.text);
        if (std::string(c.close) == "click") {
            EXPECT_FALSE(ok.isEmpty());
            clickIn(box, ok.topLeft() + QPoint(3, 3)); // inside the frame, clear of the caption
        } else {
            pressIn(box, c.close);
        }
        const bool closed = windowGone(boxName, 30);
        EXPECT_TRUE(closed) << "the box stayed after " << c.close;
        if (!closed)
            pressIn(box, "Escape"); // the run must end for the next case
        const HostRun &r = runner.join();
        EXPECT_EQ(r.get("result"), "-128");
        EXPECT_TRUE(r.all("message").empty()); // shown by the plug-in, not through the host
        EXPECT_EQ(r.out.v, in.v);
        expectNoSegments();
    }
}

// The About box as drawn: the text and the web button; the button opens the address through
// the host's browser suite when it offers one, else through xdg-open (a stand-in on PATH); Esc,
// Enter or a click elsewhere closes it.
TEST_P(EndToEnd, AboutBoxOpensTheWebAddress)
{
    HostWindow host;
    const std::string bin = dir + "/bin", record = dir + "/opened";
    mkdir(bin.c_str(), 0700);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > '" << record << ".tmp'\n"
               << "mv '" << record << ".tmp' '" << record << "'\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0755);
    const std::string path = "PATH=" + bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    const struct { bool suite; const char *close; } cases[] = {{false, "Escape"}, {true, "click"}, {false, "Return"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.suite ? "browser suite, " : "xdg-open, ") + c.close);
        std::remove(record.c_str());
        std::vector<std::string> options{"--about", "--window", host.id(), "--plugin-boxes"};
        if (c.suite)
            options.push_back("--browser-suite");
        AsyncRun runner([&] { return run(makeImage(2, 2, 255), "none", options, {path}); });
        const std::string about = findWindow("--classname '^About$'");
        ASSERT_FALSE(about.empty());
        const WindowProps w = windowProps(about);
        const WindowProps owner = host.props();
        EXPECT_EQ(w.transientFor, host.hex());
        EXPECT_EQ(w.width, 284); // 189 x 120 dialog units, centred over the host's window
        EXPECT_EQ(w.height, 195);
        EXPECT_EQ(w.x, owner.x + (owner.width - 284) / 2);
        EXPECT_EQ(w.y, owner.y + (owner.height - 195) / 2);
        const QRect web = expectAboutBoxDrawn(grabWindow(about, std::string("kv_about_") + c.close));
        // button 4, inside its frame clear of the caption
        clickIn(about, (web.isEmpty() ? QPoint(20, 163) : web.topLeft()) + QPoint(3, 3));
        if (!c.suite) {
            for (int i = 0; i < 3000 && !std::ifstream(record).good(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(record);
            std::stringstream ss;
            ss << in.rdbuf();
            EXPECT_EQ(ss.str(), "<http://www.korvanelabs.com>\n");
        }
        if (std::string(c.close) == "click")
            clickIn(about, QPoint(150, 60)); // on the text
        else
            pressIn(about, c.close);
        const bool closed = windowGone("--classname '^About$'", 30);
        EXPECT_TRUE(closed) << "the box stayed after " << c.close;
        if (!closed)
            clickIn(about, QPoint(150, 60)); // the run must end for the next case
        const HostRun &r = runner.join();
        EXPECT_EQ(r.get("result"), "0");
        EXPECT_TRUE(r.all("message").empty());
        EXPECT_EQ(r.all("browsed"), c.suite ? std::vector<std::string>{"http://www.korvanelabs.com"}
                                            : std::vector<std::string>());
        if (c.suite) {
            EXPECT_FALSE(std::ifstream(record).good()) << "the opener ran although the host offers a browser";
        }
    }
}

// Without a display, or without the library, runs end as before: through the host's hooks
// (the key hook ends the wait, boxes go to the hook or, without one, to stderr).
TEST_P(EndToEnd, WithoutXRunsEndThroughTheHooks)
{
    const std::string lib = dir + "/nolib";
    mkdir(lib.c_str(), 0700);
    std::ofstream(lib + "/libX11.so.6").flush(); // an empty library: the loader stops at it
    const Image in = makeImage(8, 4, 255);
    const struct { const char *what; std::vector<std::string> env; std::vector<std::string> options; } cases[] = {
        {"no DISPLAY", {"-DISPLAY"}, {}},
        {"no libX11", {"LD_LIBRARY_PATH=" + lib}, {"--unset", "LD_LIBRARY_PATH"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto with = [&](std::vector<std::string> o) {
            o.insert(o.end(), c.options.begin(), c.options.end());
            return o;
        };
        const HostRun crashed = run(in, "crash", with({"--window", "0x1234"}), c.env);
        EXPECT_EQ(crashed.get("result"), "-128");
        EXPECT_EQ(crashed.all("message"), std::vector<std::string>{"Cannot Proceed|Error: plug-in has crashed."});
        EXPECT_NE(crashed.get("ticks"), "0");
        const HostRun given = run(in, "hang", with({"--esc-when-file", dir + "/program.log"}), c.env);
        EXPECT_EQ(given.get("result"), "-128");
        EXPECT_TRUE(given.all("message").empty());
        EXPECT_EQ(given.out.v, in.v);
        ASSERT_TRUE(waitForExit(std::stoi(given.program.at("pid")), 60));
        // no hook for boxes: the box is a line on stderr, the run is not held
        const HostRun plain = run(in, "crash", with({"--plugin-boxes"}), c.env);
        EXPECT_EQ(plain.get("result"), "-128");
        std::ifstream err(dir + "/host.err");
        std::stringstream ss;
        ss << err.rdbuf();
        EXPECT_NE(ss.str().find("Cannot Proceed: Error: plug-in has crashed.\n"), std::string::npos) << ss.str();
        const HostRun about = run(in, "none", with({"--about"}), c.env);
        EXPECT_EQ(about.get("result"), "0");
        ASSERT_EQ(about.all("message").size(), 1u);
        EXPECT_EQ(about.all("message")[0].rfind("Korvane Auralo|Korvane Auralo", 0), 0u);
        expectNoSegments();
    }
}

// Programs started with the plug-in's marker by this user in this desktop session (the same
// display and runtime folder, which name the program's single instance) that did not come from
// this test: each refuses every run of the test while it runs.
std::vector<pid_t> othersHoldingTheProgram()
{
    auto readAll = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto parentOf = [&](pid_t pid) {
        const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        int ppid = 0;
        if (close != std::string::npos)
            std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid);
        return static_cast<pid_t>(ppid);
    };
    std::vector<pid_t> found;
    DIR *proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        struct stat st;
        const std::string base = "/proc/" + std::to_string(pid);
        if (pid <= 0 || stat(base.c_str(), &st) != 0 || st.st_uid != geteuid())
            continue;
        if (readAll(base + "/cmdline").compare(0, 15, std::string("Korvane_Auralo") + '\0') != 0)
            continue; // argv[0]
        std::map<std::string, std::string> vars;
        std::istringstream env(readAll(base + "/environ"));
        for (std::string entry; std::getline(env, entry, '\0');)
            if (entry.find('=') != std::string::npos)
                vars[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
        bool sameSession = true;
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            sameSession = sameSession && vars[name] == (std::getenv(name) ? std::getenv(name) : "");
        pid_t p = pid;
        while (p > 1 && p != getpid())
            p = parentOf(p);
        if (sameSession && p != getpid())
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Two filter runs at once with the real program: each host gets its own image, edited by the
// effect, or a clean refusal while the other run holds the program; never the other's pixels.
// Some run applies, unless a program of another test held the program.
TEST_P(EndToEnd, RealProgramConcurrentRunsGetTheirOwnImageOrAClearRefusal)
{
    if (GetParam() == 32)
        GTEST_SKIP() << "the 64-bit host covers it; 32-bit hosts run under an emulator";
    setInstallPath(KV_PROGRAM_DIR);
    generalSettings = "showWelcome=false\n";
    const Image a = makeImage(48, 32, 255);
    Image other = makeImage(40, 30, 255);
    for (uint16_t &v : other.v)
        v = static_cast<uint16_t>((v * 5 + 101) % 256);
    const Image &b = other;
    const QStringList strings = roraVuvStrings();
    const cv::Mat renderA = roraVuvRender(a, strings), renderB = roraVuvRender(b, strings);
    ASSERT_FALSE(renderA.empty());
    ASSERT_FALSE(renderB.empty());
    const std::vector<std::string> options{"--replay", joinStrings(strings), "--silent"};
    int applied = 0, refused = 0;
    std::vector<pid_t> inTheWay;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        for (pid_t pid : othersHoldingTheProgram())
            if (std::find(inTheWay.begin(), inTheWay.end(), pid) == inTheWay.end())
                inTheWay.push_back(pid);
        const PendingHost first = startHost(a, "none", options, {}, "a");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const PendingHost second = startHost(b, "none", options, {}, "b");
        const HostRun ra = finishHost(first), rb = finishHost(second);
        for (const auto &run : {std::make_tuple(&ra, &a, &renderA), std::make_tuple(&rb, &b, &renderB)}) {
            const HostRun &r = *std::get<0>(run);
            const Image &in = *std::get<1>(run);
            if (r.get("result") == "0") {
                ++applied;
                EXPECT_TRUE(r.all("message").empty());
                const auto d = differenceFromRender(r.out, *std::get<2>(run));
                EXPECT_LT(d.first, 0.5);
                EXPECT_LE(d.second, 3);
            } else {
                ++refused;
                EXPECT_EQ(r.get("result"), "-128");
                EXPECT_EQ(r.all("message"), std::vector<std::string>{
                                                "Cannot Proceed|IPC Memory in use or \\n Image size is too big for the system. "});
                EXPECT_EQ(r.out.v, in.v);
            }
        }
    }
    // Both runs of a round are refused while a third program of this session runs.
    std::printf("concurrent runs with the real program: %d applied, %d refused\n", applied, refused);
    expectNoSegments();
    if (applied == 0 && !inTheWay.empty()) {
        std::string pids;
        for (pid_t pid : inTheWay)
            pids += " " + std::to_string(pid);
        GTEST_SKIP() << "every run was refused while another program of this session held the program:" << pids;
    }
    EXPECT_GT(applied, 0) << "no run of 40 applied, and no other program of this session held the program";
}

// The host cuts a plane's segment to nothing while the program runs on it, silently: the run
// ends by itself with the program's error, never as a crash, the host image as it was.
TEST_P(EndToEnd, RealProgramSilentWithAPlaneShrunkUnderItFails)
{
    if (GetParam() == 32)
        GTEST_SKIP() << "the 64-bit host covers it";
    setInstallPath(KV_PROGRAM_DIR);
    const Image in = makeImage(64, 40, 255);
    const HostRun r = run(in, "none", {"--replay", "keep", "--silent", "--shrink-plane-when-locked", "1", "--no-finish"},
                          {"KVTRACE=1"});
    EXPECT_EQ(r.get("result"), "-128");
    const std::vector<std::string> messages = r.all("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0] == "Cannot Proceed|unknown error from GUI" ||
                messages[0] == "Cannot Proceed|IPC memory verify fail")
        << messages[0];
    EXPECT_EQ(r.out.v, in.v);
    EXPECT_NE(readTrace().find("PX-IPC OutStatus - 2\n"), std::string::npos) << readTrace();
    expectNoSegments();
}

#endif // KV_PROGRAM_DIR

#ifdef KV_TESTHOST32
#define KV_HOST_BITS 64, 32
#else
#define KV_HOST_BITS 64 // sanitizer build: 64-bit only
#endif
INSTANTIATE_TEST_SUITE_P(Bits, EndToEnd, ::testing::Values(KV_HOST_BITS),
                         [](const ::testing::TestParamInfo<int> &info) { return "host" + std::to_string(info.param); });

} // namespace
