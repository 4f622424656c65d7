/*
 * Executes queued commands one at a time on the worker thread, with the GL context current for the
 * whole of the loop. Other threads add, replace or remove commands under m_queueMutex, which also
 * guards the pointer to the executing command and the wake flag. runForever first lets startGL
 * read the GL facts and report them, then takes, executes and deletes commands until the server
 * leaves the Running state. At the end it frees processors and context here, and leaves the
 * surface and itself to be deleted by the GUI thread.
 */
#include "TImprocWorker.h"
#include "GLTurns.h"
#include "KvLog.h"
#include "TImprocServer.h"
#include "ZelCmd.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QThread>

#ifndef GL_MAX_RECTANGLE_TEXTURE_SIZE
#define GL_MAX_RECTANGLE_TEXTURE_SIZE 0x84F8
#endif
#ifndef GL_NUM_EXTENSIONS
#define GL_NUM_EXTENSIONS 0x821D
#endif

TImprocWorker::TImprocWorker(QObject *parent) : QObject(parent) {}

TImprocWorker::~TImprocWorker()
{
    {
        // Commands still queued at this point are deleted without being executed.
        QMutexLocker lock(&m_queueMutex);
        qDeleteAll(m_queue);
        m_queue.clear();
    }
    delete m_funcs32;
    delete m_context; // only left when the worker never ran
    // The surface may be backed by a window: it is deleted here, on the GUI thread.
    delete m_surface;
    qCDebug(lcEngine) << "TImprocWorker::~TImprocWorker() - done";
}

void TImprocWorker::addCmd(ZelCmd *cmd)
{
    QMutexLocker lock(&m_queueMutex);
    // Only the last entry is compared, so order against other commands is kept. With A, P1 queued
    // and a P2 that supersedes P1, the queue becomes A, P2; if P1 is followed by B and P2 does not
    // supersede B, all of them stay.
    if (!m_queue.isEmpty() && cmd->supersedes(m_queue.last()))
        delete m_queue.takeLast();
    // A preview that this command supersedes stops at its next pass boundary.
    if (m_current && m_current->stoppable() && cmd->supersedes(m_current))
        m_currentStale.store(true);
    m_queue.append(cmd);
    m_wakePending = true;
    m_wakeCond.wakeOne();
}

void TImprocWorker::wake()
{
    QMutexLocker lock(&m_queueMutex);
    m_wakePending = true;
    m_wakeCond.wakeOne();
}

void TImprocWorker::setIdleWaits(int shortMs, int midMs, int longMs)
{
    m_idleWaits[0] = shortMs;
    m_idleWaits[1] = midMs;
    m_idleWaits[2] = longMs;
}

void TImprocWorker::idleWait(unsigned long ms)
{
    QMutexLocker lock(&m_queueMutex);
    // The flag remembers a wake that came between the last look at the queue and this wait.
    // Without it that signal would be lost and the new command would sit until the timeout.
    if (!m_wakePending)
        m_wakeCond.wait(&m_queueMutex, ms);
    m_wakePending = false;
}

void TImprocWorker::cancelQueued(ZelCmd *cancel)
{
    {
        QMutexLocker lock(&m_queueMutex);
        // The given command is never queued; it serves as a pattern. Entries are dropped from the
        // tail until one is not superseded, and anything before that one stays.
        while (!m_queue.isEmpty() && cancel->supersedes(m_queue.last()))
            delete m_queue.takeLast();
    }
    delete cancel;
}

void TImprocWorker::removeCmds(const QString &tag)
{
    QMutexLocker lock(&m_queueMutex);
    // Going backwards keeps the indices still to be visited valid after takeAt.
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        if (m_queue.at(i)->tag() == tag)
            delete m_queue.takeAt(i);
    }
}

void TImprocWorker::stopTagged(const QString &tag)
{
    removeCmds(tag);
    // Locked only after removeCmds has released its own lock. A matching command that the worker
    // took before the removal is no longer in the queue and is found here as m_current.
    QMutexLocker lock(&m_queueMutex);
    if (m_current && m_current->tag() == tag)
        m_currentStale.store(true);
}

void TImprocWorker::removeEffectCmds(quint64 effectId)
{
    QMutexLocker lock(&m_queueMutex);
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        if (m_queue.at(i)->effectId() == effectId)
            delete m_queue.takeAt(i);
    }
}

void TImprocWorker::clearQueueKeepDestroy()
{
    QMutexLocker lock(&m_queueMutex);
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        // Destroy commands stay because effectDying queues one per effect and would not send it
        // again.
        if (m_queue.at(i)->kind() != ZelCmd::Destroy)
            delete m_queue.takeAt(i);
    }
}

ZelCmd *TImprocWorker::takeFirst()
{
    QMutexLocker lock(&m_queueMutex);
    // The command leaves the queue and becomes current under one lock, so addCmd and stopTagged
    // find it in one place or the other. The stale mark is reset because it belonged to the
    // previous command.
    m_current = m_queue.isEmpty() ? nullptr : m_queue.takeFirst();
    m_currentStale.store(false);
    return m_current;
}

void TImprocWorker::finishCurrent()
{
    QMutexLocker lock(&m_queueMutex);
    m_current = nullptr;
    m_currentStale.store(false);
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

void TImprocWorker::startGL()
{
    TImprocServer *server = TImprocServer::instance();
    // Everything below needs the context to be current on this thread, including the initialising
    // of both function sets.
    m_context->makeCurrent(m_surface);
    GLTurns::decide();
    // A cancelled request stops between the bands of a long pass.
    GLTurns::setGiveUp([server] { return server->isCancelled(); });
    initializeOpenGLFunctions();
    if (m_funcs32)
        m_funcs32->initializeOpenGLFunctions();

    auto str = [this](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char *>(glGetString(name)));
    };
    auto limit = [this](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return int(v);
    };
    const int maxTex = limit(GL_MAX_TEXTURE_SIZE);
    const int maxRect = limit(GL_MAX_RECTANGLE_TEXTURE_SIZE);
    const QString info = QStringLiteral("OpenGL Info:") + " GL_VENDOR: " + str(GL_VENDOR) + " GL_RENDERER: " +
                         str(GL_RENDERER) + " GL_VERSION: " + str(GL_VERSION) +
                         " GL_SHADING_LANGUAGE_VERSION: " + str(GL_SHADING_LANGUAGE_VERSION) +
                         QStringLiteral(" GL_MAX_TEXTURE_SIZE: %1").arg(maxTex) +
                         QStringLiteral(" GL_MAX_RECTANGLE_TEXTURE_SIZE: %1").arg(maxRect) +
                         QStringLiteral(" GL_MAX_3D_TEXTURE_SIZE: %1").arg(limit(GL_MAX_3D_TEXTURE_SIZE));
    qCDebug(lcEngine).noquote() << info;

    QStringList extensions;
    // A core profile no longer offers the extensions as one string, so with 3.2 functions they are
    // read one by one by index. Older contexts give a single list separated by spaces.
    if (m_funcs32) {
        GLint count = 0;
        m_funcs32->glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        qCDebug(lcEngine) << " GL_EXTENSION: " << count;
        for (GLint i = 0; i < count; ++i) {
            const QString name =
                QString::fromLatin1(reinterpret_cast<const char *>(m_funcs32->glGetStringi(GL_EXTENSIONS, GLuint(i))));
            qCDebug(lcEngine).noquote() << name;
            extensions << name;
        }
    } else {
        extensions = str(GL_EXTENSIONS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        qCDebug(lcEngine) << " GL_EXTENSION: " << extensions.size();
        for (const QString &name : qAsConst(extensions))
            qCDebug(lcEngine).noquote() << name;
    }
    // Comes last because it switches the server to Running, and from then on commands are
    // accepted.
    server->workerStarted(info, extensions, maxTex, maxRect);
}

void TImprocWorker::runForever()
{
    TImprocServer *server = TImprocServer::instance();
    startGL();
    qCDebug(lcEngine) << "TImprocWorker::runForever - entry" << QThread::currentThread() << QOpenGLContext::currentContext()
                      << m_context;
    int idle = 0;
    while (server->state() == TImprocServer::Running) {
        const bool run = server->runFlag();
        if (run != m_active) {
            m_active = run;
            emit server->runningChanged(true);
        }
        // While the server is stopped nothing is taken, so commands wait in the queue until
        // start().
        ZelCmd *cmd = m_active ? takeFirst() : nullptr;
        if (cmd) {
            // cancelProc leaves its flag set, so without this reset the commands after a cancelled
            // one would find themselves cancelled too.
            server->clearCancel();
            // An exception from one command is reported as an error and the loop goes on; the
            // command is still finished and deleted below.
            try {
                cmd->exec();
            } catch (...) {
                server->emitError(QStringLiteral("Trapped when executing module"));
            }
            // Must precede the delete: addCmd and stopTagged call into m_current from other
            // threads and would otherwise reach a deleted command.
            finishCurrent();
            delete cmd;
            idle = 0;
            QThread::yieldCurrentThread();
            continue;
        }
        QThread::yieldCurrentThread();
        ++idle;
        // The longest wait while nothing is queued; a queued command ends it at once.
        idleWait(unsigned(m_idleWaits[idle < 100 ? 0 : idle < 160 ? 1 : 2].load()));
    }

    {
        GLTurns::Turn turn(false);
        // Processors are deleted while the context is still current, so GL objects they may hold
        // can be released.
        server->clearImprocs();
    }
    m_context->doneCurrent();
    delete m_funcs32;
    m_funcs32 = nullptr;
    delete m_context;
    m_context = nullptr;
    // The surface goes with the worker on the GUI thread (see the destructor).
    m_surface->moveToThread(nullptr);
    qCDebug(lcEngine) << "TImprocWorker::runForever() - about emit finish!";
    // The state is Finished before the signals go out, so a slot that asks isRunning gets false.
    server->workerFinished();
    // Qt lets an object be moved away only from its own thread, so the worker gives up its thread
    // here. The direct connection to quit still works for an object without a thread.
    moveToThread(nullptr);
    emit server->runningChanged(false);
    emit finished();
    qCDebug(lcEngine) << "TImprocWorker::runForever() - quit!";
}
