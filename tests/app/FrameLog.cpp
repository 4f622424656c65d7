/*
 * Timestamps frame swaps and log messages on one shared clock and answers questions about the
 * spans between them. The constructor hooks the window's frameSwapped signal and installs a
 * process-wide message handler, which passes a message to the current log and then on to the
 * handler installed before. Both sources append under one mutex, and readers get copies, so
 * stages() and longestGap() can run while recording goes on.
 */
#include "FrameLog.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>

namespace {

FrameLog *g_log = nullptr;
QtMessageHandler g_previous = nullptr;

QElapsedTimer &logClock()
{
    static QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (FrameLog *log = g_log)
        log->addLine(text);
    if (g_previous)
        g_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

FrameLog::FrameLog(QQuickWindow *window, int askEveryMs)
{
    logClock();
    // The program's own debug lines mark its stages.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.*.debug=true"));
    // A direct connection runs the lambda on the thread that emits the signal, so the time is that
    // of the swap and not of a later turn of the event loop.
    m_swapped = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_recording)
                m_frames.push_back(now());
        },
        Qt::DirectConnection);
    m_ask.setInterval(askEveryMs);
    connect(&m_ask, &QTimer::timeout, window, &QQuickWindow::update);
    m_ask.start();
    g_log = this;
    g_previous = qInstallMessageHandler(recordMessage);
}

FrameLog::~FrameLog()
{
    stop();
}

qint64 FrameLog::now()
{
    return logClock().elapsed();
}

void FrameLog::stop()
{
    m_ask.stop();
    disconnect(m_swapped);
    // The destructor calls stop() again after an explicit stop(). By then g_log is no longer this
    // object, so the handler is put back once.
    if (g_log == this) {
        qInstallMessageHandler(g_previous);
        g_log = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = false;
}

void FrameLog::addLine(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recording)
        m_lines.push_back({now(), text});
}

std::vector<qint64> FrameLog::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::vector<FrameLog::Line> FrameLog::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::vector<FrameLog::Stage> FrameLog::stages(qint64 from, qint64 to) const
{
    const std::vector<qint64> f = frames();
    std::vector<Stage> out;
    Stage current{from, to, QStringLiteral("(start)"), 0};
    // A frame counts in (from, end], so one swapped in the same millisecond as a log line belongs
    // to the span before that line.
    auto close = [&](qint64 end) {
        current.to = end;
        current.frames = int(std::count_if(f.begin(), f.end(), [&](qint64 t) { return t > current.from && t <= end; }));
        out.push_back(current);
    };
    for (const Line &l : lines()) {
        if (l.ms <= from || l.ms >= to)
            continue;
        close(l.ms);
        current = Stage{l.ms, to, l.text, 0};
    }
    close(to);
    return out;
}

// With frames at 10 and 50 in [0, 100] the gaps are 10, 40 and 50, so the result is 50. Without a
// frame it is the whole span.
qint64 FrameLog::longestGap(qint64 from, qint64 to) const
{
    qint64 last = from, longest = 0;
    for (qint64 t : frames()) {
        if (t <= from || t > to)
            continue;
        longest = std::max(longest, t - last);
        last = t;
    }
    return std::max(longest, to - last);
}
