#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QOpenGLFunctions>
#include <QString>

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
    void removeEffectCmds(quint64 effectId);
    void clearQueueKeepDestroy();
    // First queued command, or null; the caller owns it.
    ZelCmd *takeFirst();
    int queueSize() const;
    QList<const ZelCmd *> queued() const;

    QOpenGLContext *context() const { return m_context; }

signals:
    void finished();

public slots:
    void runForever();

private:
    friend class TImprocServer;
    void startGL();

    QOffscreenSurface *m_surface = nullptr;
    QOpenGLContext *m_context = nullptr;
    mutable QMutex m_queueMutex;
    QList<ZelCmd *> m_queue;
    QOpenGLFunctions_3_2_Core *m_funcs32 = nullptr;
    bool m_active = false;
};
