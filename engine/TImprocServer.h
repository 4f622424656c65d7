#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <map>

class QOpenGLContext;
class QOpenGLFunctions;
class QOpenGLFunctions_3_2_Core;
class QThread;
class TImProc;
class TImprocWorker;
class ZelCmd;
class Zeleffect;

// The process-wide engine server: worker thread with its GL context, command queue,
// processor table and state.
class TImprocServer : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Running = 1, ExitRequested = 2, Finished = 3 };

    static TImprocServer *instance();
    // The server if it was created already, else null (never creates it).
    static TImprocServer *instanceIfExists();

    ~TImprocServer() override;

    // GUI thread: creates the worker, the context and the thread; nothing when a worker exists.
    void setup(QOpenGLContext *shareContext = nullptr);
    // GUI thread, after the event loop: waits for the worker thread and deletes thread and worker.
    void cleanup();

    // GUI thread: queue operations; each owns the command it is given.
    void addCmd(ZelCmd *cmd);
    void cancelQueued(ZelCmd *cancel);
    void removeCmds(const QString &tag);
    // Gives up the requests with the tag: queued ones are dropped, the executing one stops at its
    // next pass boundary.
    void cancelTagged(const QString &tag);
    void cancelProc(bool currentOnly);
    void start();
    void stop();

    bool isRunning() const;
    int state() const;
    // Cancelled, or the executing preview was made stale by a newer request.
    bool isCancelled() const;
    void requestExit();
    void emitError(const QString &text);

    // GUI thread: an effect is going away; its queued commands are dropped and the worker
    // never calls into it again.
    void effectDying(const Zeleffect *effect);

    // Worker thread: processor table, keyed by the effect's unique id.
    TImProc *getTImproc(Zeleffect *effect, quint64 effectId);
    void deleteTImproc(quint64 effectId);
    void clearImprocs();
    int improcCount() const { return int(m_teffectDB.size()); }

    int glVersion() const;
    QStringList glExtensions() const;
    QString openGLInfo() const;
    int glMaxTextureSize() const;
    int glMaxRectangleTextureSize() const;
    // Replaces the texture limits the worker read (tests of the requirement check).
    void setGlLimits(int maxTextureSize, int maxRectTextureSize);

    static QOpenGLFunctions *glFunctions();
    static QOpenGLFunctions_3_2_Core *glFunctions32();
    static QOpenGLContext *glContext();

    TImprocWorker *worker() const { return m_worker; }
    QThread *thread() const { return m_thread; }

signals:
    void runningChanged(bool arg);
    void error(QString arg);
    void finished();

private:
    friend class TImprocWorker;
    TImprocServer();

    void failSetup(const QString &log);
    // Worker: records the GL facts and enters the running state (or exit requested).
    void workerStarted(const QString &info, const QStringList &extensions, int maxTex, int maxRect);
    void workerFinished();
    bool runFlag() const;
    void clearCancel() { m_cancelFlag.store(false); }

    QString m_openGLInfo;
    int m_glVersion = 0;
    QStringList m_glExtensions;
    int m_maxTextureSize = 0;
    int m_maxRectTextureSize = 0;
    bool m_runFlag = false;
    bool m_exitPending = false;
    std::atomic<bool> m_cancelFlag{false};
    int m_state = Idle;
    mutable QMutex m_mutex;
    QThread *m_thread = nullptr;
    TImprocWorker *m_worker = nullptr;
    std::map<quint64, TImProc *> m_teffectDB;
    // Guards createProc against an effect dying on the GUI thread.
    QMutex m_effectMutex;
    QSet<quint64> m_deadEffects;
};
