/*
 * Serialises OpenGL work across threads with a ticket lock and cuts long draws into bands, so that
 * other threads get in between. decide() settles once whether this applies; until then, and with
 * turns off, begin() and end() do nothing and draws go through whole. With turns on, drawInBands()
 * and inBands() split rows through inSteps(), which gives each step its own turn. Nesting depth,
 * the drew flag and the give-up test belong to the thread; tickets and counters are shared.
 */
#include "GLTurns.h"
#include "KvLog.h"
#include "RenderThreadTurns.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// -1 undecided, 0 off, 1 on.
std::atomic<int> g_state{-1};
std::once_flag g_decided;
std::atomic<long long> g_turns{0};
std::atomic<long long> g_bands{0};
std::atomic<qint64> g_longestBand{0};

// First come, first served: a thread that ends its turn and asks again queues behind the
// threads already waiting, so the engine's passes and the window's frames alternate.
std::mutex g_mutex;
std::condition_variable g_served;
// A thread takes the next ticket and waits until g_serving reaches it; both are guarded by
// g_mutex.
unsigned long long g_nextTicket = 0;
unsigned long long g_serving = 0;

thread_local int t_depth = 0;
thread_local bool t_drew = false;
thread_local std::function<bool()> t_giveUp;

// A band's first size, and the time a band aims at.
const qint64 kFirstBandPixels = 2500000;
const qint64 kBandMs = 40;

void finishCurrentContext()
{
    if (QOpenGLContext *ctx = QOpenGLContext::currentContext())
        ctx->functions()->glFinish();
}

void watchWindows()
{
    RenderThreadTurns::install();
}

} // namespace

// Every Qt Quick window of a process that links the engine takes its frames in turns.
Q_COREAPP_STARTUP_FUNCTION(watchWindows)

bool GLTurns::rendererNeedsTurns(const char *renderer)
{
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

void GLTurns::decide()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx || g_state.load() != -1)
        return;
    std::call_once(g_decided, [ctx] {
        const char *renderer = reinterpret_cast<const char *>(ctx->functions()->glGetString(GL_RENDERER));
        const bool off = qEnvironmentVariableIsSet("KV_GL_TURNS") && qEnvironmentVariable("KV_GL_TURNS") == "0";
        const bool on = rendererNeedsTurns(renderer) && !off;
        qCDebug(lcEngine) << "GLTurns::decide -" << (renderer ? renderer : "no renderer") << "turns:" << on;
        g_state.store(on ? 1 : 0);
    });
}

bool GLTurns::active()
{
    return g_state.load() == 1;
}

void GLTurns::begin(bool draws)
{
    // Only the outermost turn waits. A nested one that queued for a new ticket would wait for its
    // own thread for ever, so it just adds its draws flag.
    if (t_depth > 0) {
        ++t_depth;
        t_drew = t_drew || draws;
        return;
    }
    if (!active())
        return;
    t_drew = draws;
    std::unique_lock<std::mutex> lock(g_mutex);
    const unsigned long long ticket = g_nextTicket++;
    g_served.wait(lock, [ticket] { return g_serving == ticket; });
    t_depth = 1;
}

void GLTurns::end(bool finish)
{
    if (t_depth == 0 || --t_depth > 0)
        return;
    // The queued work must be done before g_serving moves on, or the next thread would enter with
    // this context's work still pending.
    if (finish && t_drew)
        finishCurrentContext();
    ++g_turns;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_serving;
    }
    // Each waiter looks for its own ticket, so all are woken; waking one could pick the wrong
    // thread and leave the right one asleep.
    g_served.notify_all();
}

void GLTurns::drawInBands(int width, int height, const std::function<void()> &draw)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    const bool banded = active() && t_depth == 0 && width > 0 && qint64(width) * height > kFirstBandPixels;
    if (!banded) {
        Turn turn;
        draw();
        return;
    }
    // draw() runs once per band and the scissor keeps only the band's rows, so it must be
    // repeatable.
    inBands(width, height, true, [gl, width, &draw](int y, int rows) {
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(0, y, width, rows);
        draw();
        gl->glDisable(GL_SCISSOR_TEST);
    });
}

bool GLTurns::inBands(int width, int height, bool draws, const std::function<void(int y, int rows)> &step)
{
    // A target 5000 pixels wide starts with 2500000 / 5000 = 500 rows.
    const qint64 firstRows = width > 0 ? std::max<qint64>(1, kFirstBandPixels / width) : height;
    return inSteps(height, firstRows, draws, [&step](qint64 from, qint64 n) { step(int(from), int(n)); });
}

bool GLTurns::inSteps(qint64 count, qint64 firstStep, bool draws, const std::function<void(qint64 from, qint64 n)> &step)
{
    if (!active() || t_depth > 0 || count <= firstStep) {
        Turn turn(draws);
        step(0, count);
        return true;
    }
    qint64 n = std::max<qint64>(1, firstStep);
    QElapsedTimer timer;
    for (qint64 from = 0; from < count;) {
        // Asked between turns, so giving up leaves no turn open.
        if (draws && t_giveUp && t_giveUp())
            return false;
        const qint64 k = std::min(n, count - from);
        begin(draws);
        // Started after the wait for the turn and read after end(), so the time covers the step
        // and any glFinish but not the queueing.
        timer.start();
        step(from, k);
        end();
        if (draws)
            ++g_bands;
        from += k;
        const qint64 ms = std::max<qint64>(1, timer.elapsed());
        qint64 longest = g_longestBand.load();
        while (ms > longest && !g_longestBand.compare_exchange_weak(longest, ms)) {
        }
        // Scales the step towards the target time: 500 rows in 20 ms make the next step 1000 rows,
        // in 80 ms 250. The lower bound of 1 keeps the loop advancing.
        n = std::clamp<qint64>(k * kBandMs / ms, 1, count);
    }
    return true;
}

std::function<bool()> GLTurns::setGiveUp(std::function<bool()> giveUp)
{
    // After the swap the parameter holds the previous test, which the caller can put back later.
    std::swap(t_giveUp, giveUp);
    return giveUp;
}

qint64 GLTurns::longestBandMs()
{
    return g_longestBand.load();
}

long long GLTurns::bandsDrawn()
{
    return g_bands.load();
}

void GLTurns::finish()
{
    if (!active())
        finishCurrentContext();
}

int GLTurns::depth()
{
    return t_depth;
}

long long GLTurns::turnsTaken()
{
    return g_turns.load();
}
