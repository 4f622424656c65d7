// Start-up to first window: from spawning the process until its first window is mapped on
// the X server. Ours: kvauralo on its sample image; reference: qmlscene with an empty
// ApplicationWindow.
#include "BenchCompare.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A spawned program is timed from outside, through X events, so it needs no cooperation. main
// writes a minimal QML file and picks a config folder in a temporary directory; run calls
// timeToMapped and passes the seconds on as manual time. Each measurement opens its own display
// connection, spawns, waits for a map event, then kills and reaps the program before the next one
// starts.
extern char **environ;

namespace {

std::string g_qmlFile;
std::string g_configHome;

// Seconds from spawn to the first MapNotify below the root window; -1 on failure.
double timeToMapped(const std::vector<std::string> &args)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return -1;
    // The selection must be in force before the spawn, or an early map would be missed. XSync
    // sends it and, with True, discards events already queued. Events are not matched to the pid,
    // so the display should have no other program mapping windows.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, True);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + g_configHome);
    // Pointers are taken only once the string vectors are complete, since a later push_back could
    // move the strings and leave the pointers dangling.
    std::vector<char *> envp, argv;
    for (auto &s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto &s : a)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        XCloseDisplay(dpy);
        return -1;
    }
    double seconds = -1;
    const auto deadline = t0 + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && seconds < 0) {
        // Queued events are drained before poll, which sees the socket but not what Xlib has
        // already read from it. The 5 ms timeout lets the deadline be checked again.
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                break;
            }
        }
        if (seconds < 0) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 5);
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    return seconds;
}

void run(benchmark::State &state, const std::vector<std::string> &args)
{
    for (auto _ : state) {
        const double s = timeToMapped(args);
        if (s < 0) {
            state.SkipWithError("no window was mapped");
            return;
        }
        state.SetIterationTime(s);
    }
}

void BM_StartupKvauralo(benchmark::State &state)
{
    run(state, {KV_PROGRAM});
}

void BM_StartupQmlscene(benchmark::State &state)
{
    run(state, {"/usr/bin/qmlscene", g_qmlFile});
}

// One iteration per repetition gives seven separate start-ups; manual time leaves out the display
// setup and the kill.
BENCHMARK(BM_StartupKvauralo)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupQmlscene)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    char dir[] = "/tmp/kvstartup.XXXXXX";
    // mkdtemp replaces the X characters in place, hence the writable array.
    if (!mkdtemp(dir))
        return 1;
    g_configHome = std::string(dir) + "/config";
    g_qmlFile = std::string(dir) + "/empty.qml";
    std::ofstream(g_qmlFile) << "import QtQuick 2.3\nimport QtQuick.Controls 1.2\n"
                                "ApplicationWindow { visible: true; width: 1200; height: 800; color: \"black\" }\n";
    const int r = kvbench::runAndCompare(argc, argv,
                                         {{"startup-first-frame", "BM_StartupKvauralo", "qmlscene",
                                           "BM_StartupQmlscene", 1.0, "ms"}});
    std::system((std::string("rm -rf ") + dir).c_str());
    return r;
}
