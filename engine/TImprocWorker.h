#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QOpenGLFunctions>
#include <QString>
#include <QWaitCondition>
#include <atomic>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions_3_2_Core;
class ZelCmd;

// Body of the engine thread: owns the command queue and the offscreen GL context.
class TImprocWorker : public QObject, public QOpenGLFunctions
{
    Q_OBJECT
public:
    explicit TImprocWorker(QObject *parent = nullptr);
    ~TImprocWorker() override;

    // Queue operations; each takes the queue mutex and owns what it is given.
    void addCmd(ZelCmd *cmd);
    void cancelQueued(ZelCmd *cancel);
    void removeCmds(const QString &tag);
    // Removes the queued commands with the tag and stops the executing one if it has the tag.
    void stopTagged(const QString &tag);
    void removeEffectCmds(quint64 effectId);
    void clearQueueKeepDestroy();
    // First queued command, or null; the caller owns it. It is the executing command until
    // finishCurrent().
    ZelCmd *takeFirst();
    void finishCurrent();
    // The executing command was made stale by a newer one that supersedes it.
    bool currentStale() const { return m_currentStale.load(); }
    int queueSize() const;
    QList<const ZelCmd *> queued() const;
    // Ends the worker's idle wait at once (new command, run flag or state changed).
    void wake();
    // Longest idle waits (ms) below 100 idle rounds, below 160, and after; 100/500/1000 by default.
    void setIdleWaits(int shortMs, int midMs, int longMs);

    QOpenGLContext *context() const { return m_context; }

signals:
    void finished();

public slots:
    void runForever();

private:
    friend class TImprocServer;
    void startGL();
    // Idle wait of up to ms milliseconds; returns early when woken.
    void idleWait(unsigned long ms);

    QOffscreenSurface *m_surface = nullptr;
    QOpenGLContext *m_context = nullptr;
    mutable QMutex m_queueMutex;
    QList<ZelCmd *> m_queue;
    ZelCmd *m_current = nullptr; // on m_queueMutex
    std::atomic<bool> m_currentStale{false};
    QWaitCondition m_wakeCond; // on m_queueMutex
    bool m_wakePending = false;
    std::atomic<int> m_idleWaits[3] = {{100}, {500}, {1000}};
    QOpenGLFunctions_3_2_Core *m_funcs32 = nullptr;
    bool m_active = false;
};
