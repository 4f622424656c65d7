/*
 * Sets up the engine's GL context, surface and worker thread, and stands between the GUI thread,
 * which queues and cancels work, and the worker, which executes it. The state goes from Idle to
 * Running when the worker reports its GL facts, or straight to ExitRequested if an exit was asked
 * for early, and ends at Finished; commands are accepted only in Running. State, run flag and GL
 * facts are shared under m_mutex, while m_effectMutex keeps an effect from dying during
 * createProc. An orderly end calls requestExit, waits for finished, then calls cleanup.
 */
#include "TImprocServer.h"
#include "KvLog.h"
#include "ESTImage.h"
#include "TImProc.h"
#include "TImprocWorker.h"
#include "ZelCmd.h"
#include "ZelCmdDestroy.h"
#include "Zeleffect.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QThread>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays at global scope.
static void initEngineResources()
{
    Q_INIT_RESOURCE(engine);
}

namespace {
std::atomic<TImprocServer *> g_server{nullptr};

const char *const kNoGL = "It seems openGL 2.0 is not supported";

// Version 2.0 and the 8-bit channels are what is asked for; the platform may grant something else,
// so setup judges the format it got and not this one.
QSurfaceFormat requestedFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setVersion(2, 0);
    f.setDepthBufferSize(8);
    f.setAlphaBufferSize(8);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    return f;
}

// GL 3.2 becomes 320 and 2.0 becomes 200, so versions compare as plain integers.
int versionOf(const QSurfaceFormat &f)
{
    return f.majorVersion() * 100 + f.minorVersion() * 10;
}
} // namespace

TImprocServer *TImprocServer::instance()
{
    TImprocServer *s = g_server.load();
    if (!s) {
        s = new TImprocServer();
        // Stored before setup(), because the worker thread started there calls instance() itself
        // and must find this server instead of building a second one.
        g_server.store(s);
        s->setup();
    }
    return s;
}

TImprocServer *TImprocServer::instanceIfExists()
{
    return g_server.load();
}

TImprocServer::TImprocServer()
{
    // Results cross to the GUI thread as queued ESTImage arguments.
    qRegisterMetaType<ESTImage>("ESTImage");
}

TImprocServer::~TImprocServer()
{
    cleanup();
    clearImprocs();
    qCDebug(lcEngine) << "TImprocServer::~TImprocServer() - done";
}

void TImprocServer::failSetup(const QString &log)
{
    qCCritical(lcEngine).noquote() << log;
    // Through the event loop, so that it reaches the facade after it has connected.
    QMetaObject::invokeMethod(this, [this] { emit error(QString::fromLatin1(kNoGL)); }, Qt::QueuedConnection);
}

void TImprocServer::setup(QOpenGLContext *shareContext)
{
    if (m_worker)
        return;
    initEngineResources();
    qCDebug(lcEngine) << " TImprocServer::setup" << QThread::currentThread() << QOpenGLContext::currentContext();

    m_worker = new TImprocWorker();
    // Without a GUI application there is no platform to create a context on.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The worker object stays although no thread starts, so a later setup() returns at once.
        // The state remains Idle, and commands are deleted on arrival.
        failSetup(QStringLiteral("Failled to create Basic GL Context context: no GUI application"));
        return;
    }
    auto *context = new QOpenGLContext();
    m_worker->m_context = context;
    const QSurfaceFormat format = requestedFormat();
    context->setFormat(format);
    if (shareContext)
        context->setShareContext(shareContext);
    context->create();

    const QSurfaceFormat got = context->format();
    const bool acceptable = context->isValid() && versionOf(got) >= 200 && got.alphaBufferSize() >= 8 &&
                            got.redBufferSize() >= 8 && got.greenBufferSize() >= 8 &&
                            got.blueBufferSize() >= 8 && got.depthBufferSize() >= 8;
    if (!acceptable) {
        {
            QMutexLocker lock(&m_mutex);
            m_glVersion = 0;
        }
        QString log;
        QDebug(&log) << "Failled to create Basic GL Context context: " << got;
        failSetup(log);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_glVersion = versionOf(got);
    }
    qCWarning(lcEngine) << "Created GL Context: " << versionOf(got) << got;

    auto *surface = new QOffscreenSurface();
    surface->setFormat(format);
    surface->create();
    if (!surface->isValid()) {
        delete surface;
        failSetup(QStringLiteral("Failed to create GL Surface"));
        return;
    }
    m_worker->m_surface = surface;
    // These functions can be initialised only with a current context, so startGL does that on the
    // worker thread. Below 3.2 the pointer stays null.
    if (versionOf(got) >= 320)
        m_worker->m_funcs32 = new QOpenGLFunctions_3_2_Core();

    m_thread = new QThread();
    // Qt lets a context become current only in the thread it belongs to, so worker, context and
    // surface are all moved before the thread starts. The worker's new home also makes runForever
    // execute in that thread.
    m_worker->moveToThread(m_thread);
    context->moveToThread(m_thread);
    surface->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker, &TImprocWorker::runForever);
    // The thread object belongs to the thread that ran setup, so a queued quit would need that
    // event loop. cleanup() waits after the loop has ended, and the quit would never arrive; the
    // direct call avoids this.
    connect(m_worker, &TImprocWorker::finished, m_thread, &QThread::quit, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, &TImprocServer::finished);
    m_thread->start(QThread::LowPriority);
    qCDebug(lcEngine) << "TImprocServer::start: start" << thread() << m_thread << context << surface;
}

void TImprocServer::cleanup()
{
    if (state() == Running)
        qCWarning(lcEngine) << "TImprocServer::cleanup() - still running.  Must call tImpServer.quit() before existing";
    if (m_thread) {
        // Returns only when runForever has left its loop, so requestExit must have come first. The
        // worker is deleted after the thread has ended because its code runs there until then.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_worker) {
        delete m_worker;
        m_worker = nullptr;
    }
}

void TImprocServer::addCmd(ZelCmd *cmd)
{
    if (!isRunning() || !m_worker) {
        // The command was handed over, so refusing it means deleting it here; the caller must not
        // touch it after the call.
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

void TImprocServer::cancelTagged(const QString &tag)
{
    if (isRunning() && m_worker)
        m_worker->stopTagged(tag);
}

void TImprocServer::cancelProc(bool currentOnly)
{
    QMutexLocker lock(&m_mutex);
    // The flag reaches the executing command through isCancelled and stays set until the worker
    // takes its next command. The queue is purged with m_mutex still held, so code that holds the
    // queue's mutex must not go on to lock m_mutex.
    m_cancelFlag.store(true);
    if (!currentOnly && m_worker)
        m_worker->clearQueueKeepDestroy();
}

void TImprocServer::start()
{
    {
        QMutexLocker lock(&m_mutex);
        m_runFlag = true;
    }
    // The worker may be asleep in its idle wait; waking it makes it read the new flag at once.
    if (m_worker)
        m_worker->wake();
}

void TImprocServer::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_runFlag = false;
    }
    if (m_worker)
        m_worker->wake();
}

bool TImprocServer::runFlag() const
{
    QMutexLocker lock(&m_mutex);
    return m_runFlag;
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
    return m_cancelFlag.load() || (m_worker && m_worker->currentStale());
}

void TImprocServer::requestExit()
{
    QMutexLocker lock(&m_mutex);
    if (m_state == Running) {
        // The flag makes the executing command give up at its next check, and the new state ends
        // the loop after it. The wake covers a worker that is idle and would otherwise notice only
        // after its wait runs out.
        m_cancelFlag.store(true);
        m_state = ExitRequested;
        lock.unlock();
        if (m_worker)
            m_worker->wake();
    } else if (m_state == Idle && m_thread) {
        // The worker has not reached its loop yet: it leaves as soon as it does.
        m_cancelFlag.store(true);
        m_exitPending = true;
    } else if (m_state == Idle) {
        // The engine never started: nothing will finish by itself, so the caller is told now.
        QMetaObject::invokeMethod(this, &TImprocServer::finished, Qt::QueuedConnection);
    }
}

void TImprocServer::emitError(const QString &text)
{
    emit error(text);
}

void TImprocServer::effectDying(const Zeleffect *effect)
{
    const quint64 id = effect->effectId();
    const int st = state();
    if (m_thread && (st == Running || st == ExitRequested)) {
        // Taking this lock waits for a createProc in progress on this effect. Once the id is
        // marked, getTImproc refuses it, even for a command the worker has already taken from the
        // queue.
        QMutexLocker lock(&m_effectMutex);
        m_deadEffects.insert(id);
    }
    // The purge comes before the destroy command is added, so it cannot remove that command along
    // with the others.
    if (m_worker)
        m_worker->removeEffectCmds(id);
    if (st == Running) {
        qCDebug(lcEngine) << "Zeleffect::~Zeleffect() - create destroy cmd" << effect->module();
        addCmd(new ZelCmdDestroy(effect));
    }
}

TImProc *TImprocServer::getTImproc(Zeleffect *effect, quint64 effectId)
{
    auto it = m_teffectDB.find(effectId);
    // A known id is answered from the table without touching effect, which may be null or already
    // gone by then.
    if (it != m_teffectDB.end())
        return it->second;
    if (!effect)
        return nullptr;
    TImProc *proc = nullptr;
    QString name;
    {
        // The effect may die on the GUI thread as soon as the lock is released: read it only here.
        QMutexLocker lock(&m_effectMutex);
        // The mark is tested under the same lock that effectDying takes to set it, so an unmarked
        // effect stays alive until createProc and module have returned.
        if (m_deadEffects.contains(effectId))
            return nullptr;
        proc = effect->createProc();
        name = effect->module();
    }
    if (!proc)
        return nullptr;
    m_teffectDB.emplace(effectId, proc);
    qCDebug(lcEngine) << "new TImProc inserted in m_teffectDB" << name << m_teffectDB.size();
    return proc;
}

void TImprocServer::deleteTImproc(quint64 effectId)
{
    {
        // The mark is taken off even when no processor was ever made for the id, so the set does
        // not keep ids of effects long gone.
        QMutexLocker lock(&m_effectMutex);
        m_deadEffects.remove(effectId);
    }
    auto it = m_teffectDB.find(effectId);
    qCDebug(lcEngine) << "TImprocServer::deleteTImproc -" << int(it != m_teffectDB.end()) << m_teffectDB.size();
    if (it == m_teffectDB.end())
        return;
    TImProc *proc = it->second;
    m_teffectDB.erase(it);
    delete proc;
}

void TImprocServer::clearImprocs()
{
    qCDebug(lcEngine) << "Clear m_teffectDB" << m_teffectDB.size();
    // The worker runs this at the end of its loop while its context is still current. The
    // destructor's later call then finds an empty table and has nothing to delete.
    for (auto &entry : m_teffectDB)
        delete entry.second;
    m_teffectDB.clear();
    QMutexLocker lock(&m_effectMutex);
    m_deadEffects.clear();
}

void TImprocServer::workerStarted(const QString &info, const QStringList &extensions, int maxTex, int maxRect)
{
    // GL facts and state change under one lock, so whoever sees Running also sees the texture
    // limits and extensions. Setting the run flag lets work begin without a call to start().
    QMutexLocker lock(&m_mutex);
    m_openGLInfo = info;
    m_glExtensions = extensions;
    m_maxTextureSize = maxTex;
    m_maxRectTextureSize = maxRect;
    m_runFlag = true;
    m_state = m_exitPending ? ExitRequested : Running;
}

void TImprocServer::workerFinished()
{
    QMutexLocker lock(&m_mutex);
    m_state = Finished;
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

void TImprocServer::setGlLimits(int maxTextureSize, int maxRectTextureSize)
{
    QMutexLocker lock(&m_mutex);
    m_maxTextureSize = maxTextureSize;
    m_maxRectTextureSize = maxRectTextureSize;
}

QOpenGLFunctions *TImprocServer::glFunctions()
{
    TImprocServer *s = instanceIfExists();
    // The worker is itself the QOpenGLFunctions object. The result is null before setup and again
    // once runForever has deleted the context, so callers must test it.
    return s && s->m_worker && s->m_worker->m_context ? s->m_worker : nullptr;
}

QOpenGLFunctions_3_2_Core *TImprocServer::glFunctions32()
{
    TImprocServer *s = instanceIfExists();
    // Null also on a context below 3.2, where the object is never created.
    return s && s->m_worker ? s->m_worker->m_funcs32 : nullptr;
}

QOpenGLContext *TImprocServer::glContext()
{
    TImprocServer *s = instanceIfExists();
    return s && s->m_worker ? s->m_worker->m_context : nullptr;
}
