#include "TImprocWorker.h"
#include "ZelCmd.h"

TImprocWorker::TImprocWorker(QObject *parent) : QObject(parent) {}

TImprocWorker::~TImprocWorker()
{
    QMutexLocker lock(&m_queueMutex);
    qDeleteAll(m_queue);
    m_queue.clear();
}

void TImprocWorker::addCmd(ZelCmd *cmd)
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_queue.isEmpty() && cmd->supersedes(m_queue.last()))
        delete m_queue.takeLast();
    m_queue.append(cmd);
}

void TImprocWorker::cancelQueued(ZelCmd *cancel)
{
    {
        QMutexLocker lock(&m_queueMutex);
        while (!m_queue.isEmpty() && cancel->supersedes(m_queue.last()))
            delete m_queue.takeLast();
    }
    delete cancel;
}

void TImprocWorker::removeCmds(const QString &tag)
{
    QMutexLocker lock(&m_queueMutex);
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        if (m_queue.at(i)->tag() == tag)
            delete m_queue.takeAt(i);
    }
}

void TImprocWorker::clearQueueKeepDestroy()
{
    QMutexLocker lock(&m_queueMutex);
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        if (m_queue.at(i)->kind() != ZelCmd::Destroy)
            delete m_queue.takeAt(i);
    }
}

ZelCmd *TImprocWorker::takeFirst()
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.isEmpty() ? nullptr : m_queue.takeFirst();
}

int TImprocWorker::queueSize() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.size();
}

QList<const ZelCmd *> TImprocWorker::queued() const
{
    QMutexLocker lock(&m_queueMutex);
    QList<const ZelCmd *> out;
    for (ZelCmd *c : m_queue)
        out.append(c);
    return out;
}
