/*
 * Ends a test program whose GUI thread stops serving events. A timer in that thread stores the
 * time of its latest beat in g_lastBeat; a detached thread compares it with the clock about once a
 * second and, when the gap reaches the limit, names the test function, prints stacks if gdb is
 * found, and aborts.
 */
#include "HangWatchdog.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> g_lastBeat{0};

} // namespace

void HangWatchdog::start(int seconds)
{
    // The first beat is set before the thread starts, as the initial 0 could pass for a long hang.
    g_lastBeat = Clock::now().time_since_epoch().count();
    // Beats from every event loop of the GUI thread, nested ones (a modal dialog's) included.
    auto *beat = new QTimer(qApp);
    beat->setInterval(500);
    QObject::connect(beat, &QTimer::timeout, [] { g_lastBeat = Clock::now().time_since_epoch().count(); });
    beat->start();
    // gdb, started by the watchdog, may read this process.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread([seconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const Clock::duration still = Clock::now() - Clock::time_point(Clock::duration(g_lastBeat.load()));
            if (still < std::chrono::seconds(seconds))
                continue;
            const char *fn = QTest::currentTestFunction();
            std::fprintf(stderr,
                         "KVQMLTEST HANG: the GUI thread has run no event loop for %d s, in test function %s; "
                         "stacks follow\n",
                         seconds, fn ? fn : "(none)");
            std::fflush(stderr);
            // The order of the redirections matters: gdb's output is sent to this program's stderr
            // first, and only then is gdb's own stderr discarded.
            const std::string gdb = "gdb -batch -nx -p " + std::to_string(getpid()) +
                                    " -ex 'thread apply all bt 30' 1>&2 2>/dev/null";
            if (std::system("command -v gdb >/dev/null 2>&1") == 0)
                std::system(gdb.c_str());
            std::abort();
        }
    }).detach();
}
