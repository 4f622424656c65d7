#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <mutex>
#include <vector>

class QQuickWindow;

// Records, while it lives, the time of every frame a window swaps and of every log line the process
// writes (the program's debug lines turned on), and asks the window for a frame every few milliseconds (as a running animation would), so
// a window that cannot paint shows as a gap between frames.
class FrameLog : public QObject
{
public:
    struct Line
    {
        qint64 ms;
        QString text;
    };
    struct Stage
    {
        qint64 from, to; // between two log lines
        QString text;     // the line that starts it
        int frames;       // frames swapped meanwhile
    };

    explicit FrameLog(QQuickWindow *window, int askEveryMs = 16);
    ~FrameLog() override;

    // Milliseconds on the log's clock.
    static qint64 now();
    // Ends the recording (the window is no longer asked; later frames and lines are not kept).
    void stop();
    std::vector<qint64> frames() const;
    std::vector<Line> lines() const;
    // Keeps a log line (the process's message handler calls it, on any thread).
    void addLine(const QString &text);
    // Spans between consecutive log lines from `from` to `to` (the last span ends at `to`), each with
    // the frames swapped within it.
    std::vector<Stage> stages(qint64 from, qint64 to) const;
    // The longest time between two frames (or between from/to and the nearest frame) within [from, to].
    qint64 longestGap(qint64 from, qint64 to) const;

private:
    QTimer m_ask;
    QMetaObject::Connection m_swapped;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_frames;
    std::vector<Line> m_lines;
    bool m_recording = true;
};
