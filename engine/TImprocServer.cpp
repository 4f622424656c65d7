#include "TImprocServer.h"
#include "TImProc.h"
#include "TImprocWorker.h"
#include "ZelCmd.h"
#include "Zeleffect.h"

#include <QDebug>
#include <QThread>

namespace {
std::atomic<TImprocServer *> g_server{nullptr};
}

TImprocServer *TImprocServer::instance()
{
    TImprocServer *s = g_server.load();
    if (!s) {
        s = new TImprocServer();
        g_server.store(s);
    }
    return s;
}

TImprocServer *TImprocServer::instanceIfExists()
{
    return g_server.load();
}

TImprocServer::TImprocServer() : m_worker(new TImprocWorker()) {}

TImprocServer::~TImprocServer()
{
    clearImprocs();
    delete m_worker;
    qDebug() << "TImprocServer::~TImprocServer() - done";
}

void TImprocServer::addCmd(ZelCmd *cmd)
{
    if (!isRunning() || !m_worker) {
        delete cmd;
        return;
    }
    m_worker->addCmd(cmd);
}

void TImprocServer::cancelQueued(ZelCmd *cancel)
{
    if (!isRunning() || !m_worker) {
        delete cancel;
        return;
    }
    m_worker->cancelQueued(cancel);
}

void TImprocServer::removeCmds(const QString &tag)
{
    if (isRunning() && m_worker)
        m_worker->removeCmds(tag);
}

bool TImprocServer::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_state == Running;
}

int TImprocServer::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

bool TImprocServer::isCancelled() const
{
    QThread::yieldCurrentThread();
    return m_cancelFlag.load();
}

void TImprocServer::requestExit()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != Running)
        return;
    m_cancelFlag.store(true);
    m_state = ExitRequested;
}

void TImprocServer::emitError(const QString &text)
{
    emit error(text);
}

TImProc *TImprocServer::getTImproc(Zeleffect *effect, quint64 effectId)
{
    auto it = m_teffectDB.find(effectId);
    if (it != m_teffectDB.end())
        return it->second;
    if (!effect)
        return nullptr;
    TImProc *proc = effect->createProc();
    if (!proc)
        return nullptr;
    m_teffectDB.emplace(effectId, proc);
    qDebug() << "new TImProc inserted in m_teffectDB" << effect->module() << m_teffectDB.size();
    return proc;
}

void TImprocServer::deleteTImproc(quint64 effectId)
{
    auto it = m_teffectDB.find(effectId);
    qDebug() << "TImprocServer::deleteTImproc -" << int(it != m_teffectDB.end()) << m_teffectDB.size();
    if (it == m_teffectDB.end())
        return;
    TImProc *proc = it->second;
    m_teffectDB.erase(it);
    delete proc;
}

void TImprocServer::clearImprocs()
{
    qDebug() << "Clear m_teffectDB" << m_teffectDB.size();
    for (auto &entry : m_teffectDB)
        delete entry.second;
    m_teffectDB.clear();
}

int TImprocServer::glVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_glVersion;
}

QStringList TImprocServer::glExtensions() const
{
    QMutexLocker lock(&m_mutex);
    return m_glExtensions;
}

QString TImprocServer::openGLInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_openGLInfo;
}

int TImprocServer::glMaxTextureSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxTextureSize;
}

int TImprocServer::glMaxRectangleTextureSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxRectTextureSize;
}
