#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class ZelCmd;

// Body of the engine thread; owns the command queue.
class TImprocWorker : public QObject
{
    Q_OBJECT
public:
    explicit TImprocWorker(QObject *parent = nullptr);
    ~TImprocWorker() override;

    // Queue operations; each takes the queue mutex and owns what it is given.
    void addCmd(ZelCmd *cmd);
    void cancelQueued(ZelCmd *cancel);
    void removeCmds(const QString &tag);
    void clearQueueKeepDestroy();
    // First queued command, or null; the caller owns it.
    ZelCmd *takeFirst();
    int queueSize() const;
    QList<const ZelCmd *> queued() const;

signals:
    void finished();

private:
    mutable QMutex m_queueMutex;
    QList<ZelCmd *> m_queue;
};
