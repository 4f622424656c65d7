#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <map>

class QThread;
class TImProc;
class TImprocWorker;
class ZelCmd;
class Zeleffect;

// The process-wide engine server: command queue, processor table and state.
class TImprocServer : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Running = 1, ExitRequested = 2, Finished = 3 };

    static TImprocServer *instance();
    // The server if it was created already, else null (never creates it).
    static TImprocServer *instanceIfExists();

    ~TImprocServer() override;

    // GUI thread: queue operations; each owns the command it is given.
    void addCmd(ZelCmd *cmd);
    void cancelQueued(ZelCmd *cancel);
    void removeCmds(const QString &tag);

    bool isRunning() const;
    int state() const;
    bool isCancelled() const;
    void requestExit();
    void emitError(const QString &text);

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

    TImprocWorker *worker() const { return m_worker; }

signals:
    void runningChanged(bool arg);
    void error(QString arg);
    void finished();

private:
    TImprocServer();

    QString m_openGLInfo;
    int m_glVersion = 0;
    QStringList m_glExtensions;
    int m_maxTextureSize = 0;
    int m_maxRectTextureSize = 0;
    bool m_runFlag = false;
    std::atomic<bool> m_cancelFlag{false};
    int m_state = Idle;
    mutable QMutex m_mutex;
    QThread *m_thread = nullptr;
    TImprocWorker *m_worker = nullptr;
    std::map<quint64, TImProc *> m_teffectDB;
};
