/*
 * Decides, for one effect, how much of a request must be computed again, and sends the result to
 * the effect through queued signals. procImp checks the GL requirements, then compares image uids
 * and parameters with those of the last good run. New images pass through procFullInput and
 * procInputs before updateOutput, changed parameters alone go straight to updateOutput, and an
 * unchanged request computes nothing. Subclasses supply updateOutput and may override the
 * preparing steps, which accept everything here. Cancellation is polled between the steps.
 */
#include "TImProc.h"
#include "KvLog.h"
#include "TImprocServer.h"
#include "ZelCmdProcParam.h"

#include <QDebug>
#include <QThread>

namespace {
int uidOrNone(const ESTImage &im)
{
    return im.isEmpty() ? -1 : im.uid();
}

// An empty image never counts as changed, so an effect with a single input does not recompute
// because of its unused second one.
bool changedAgainst(const ESTImage &im, int lastUid)
{
    return !im.isEmpty() && im.uid() != lastUid;
}
} // namespace

TImProc::TImProc(QObject *effect)
{
    connect(this, SIGNAL(needSetOutput(ESTImage)), effect, SLOT(setOutput(ESTImage)), Qt::QueuedConnection);
    connect(this, SIGNAL(needEmitProced(QString)), effect, SLOT(emitProced(QString)), Qt::QueuedConnection);
    connect(this, SIGNAL(updateStart()), effect, SLOT(emitUpdateStarted()), Qt::QueuedConnection);
}

TImProc::~TImProc() = default;

QString TImProc::checkOpenGL() const
{
    TImprocServer *server = TImprocServer::instance();
    const int version = server->glVersion();
    // glVersion packs major * 100 + minor * 10, so 2.0 reads as 200 and 3.0 as 300.
    if (version < 200)
        return QStringLiteral("Required OpenGL V2.0 not supported.");
    if (version < 300 && !server->glExtensions().contains(QStringLiteral("GL_ARB_texture_non_power_of_two")))
        return QStringLiteral("No extension: GL_ARB_texture_non_power_of_two");
    const int maxTex = server->glMaxTextureSize();
    qCWarning(lcEngine) << QStringLiteral("OpenGL GL_MAX_TEXTURE_SIZE: %1").arg(maxTex);
    if (maxTex < 4096)
        return QStringLiteral("OpenGL GL_MAX_TEXTURE_SIZE: %1 <4096").arg(maxTex);
    const int maxRect = server->glMaxRectangleTextureSize();
    qCWarning(lcEngine) << QStringLiteral("OpenGL GL_MAX_RECTANGLE_TEXTURE_SIZE: %1").arg(maxRect);
    if (maxRect < 4096)
        return QStringLiteral("OpenGL GL_MAX_RECTANGLE_TEXTURE_SIZE: %1 <4096").arg(maxRect);
    return QString();
}

bool TImProc::procFullInput(ESTImage)
{
    return true;
}

bool TImProc::procInputs(ESTImage, ESTImage)
{
    return true;
}

bool TImProc::isSameParams(const QVariantMap &a, const QVariantMap &b) const
{
    return a == b;
}

bool TImProc::isCancelled()
{
    return TImprocServer::instance()->isCancelled();
}

bool TImProc::procImp(const QString &tag, const ESTImage &full, const ESTImage &in, const ESTImage &in1,
                      const QVariantMap &params, bool emitTag)
{
    qCDebug(lcEngine) << "TImProc::procImp - start" << QThread::currentThread();
    if (isCancelled())
        return false;
    if (m_glState == -1) {
        const QString reason = checkOpenGL();
        m_glState = reason.isEmpty() ? 0 : 1;
        if (m_glState == 1) {
            qCCritical(lcEngine) << QStringLiteral("OpenGL requirement not met: %1").arg(reason);
            TImprocServer::instance()->emitError(reason);
            return false;
        }
    }
    QMutexLocker lock(&m_mutex);
    bool ok = true;
    const bool fullChanged = changedAgainst(full, m_lastFullInputUid);
    if (fullChanged)
        ok = procFullInput(full);
    if (isCancelled())
        return false;
    const bool changed = fullChanged || changedAgainst(in, m_lastInputUid) || changedAgainst(in1, m_lastInput1Uid);
    // A new full input also sends the other inputs through procInputs again, even if their uids
    // are unchanged.
    if (changed && ok)
        ok = procInputs(in, in1);
    if (isCancelled())
        return false;
    if (ok && (changed || !isSameParams(params, m_lastParams))) {
        emit updateStart();
        // The destructor sets the flag back to true on each way out of this block, whether by
        // cancel, normal end or an exception from updateOutput.
        struct Once
        {
            bool &keeps;
            ~Once() { keeps = true; }
        } once{m_keepsForReuse};
        m_keepsForReuse = ZelCmdProcParam::isPreviewTag(tag);
        const ESTImage out = updateOutput(full, in, in1, params);
        if (isCancelled())
            return false;
        ok = !out.isEmpty();
        if (ok) {
            // Stored only after a result that is neither cancelled nor empty, so a run that failed
            // is computed again when the same request returns.
            m_lastParams = params;
            m_lastInputUid = uidOrNone(in);
            m_lastInput1Uid = uidOrNone(in1);
            m_lastFullInputUid = uidOrNone(full);
            emit needSetOutput(out);
        }
    }
    qCDebug(lcEngine) << "TImProc::procImp - done" << tag << ok;
    // A computation that failed still announces its tag; a request found cancelled has returned
    // above without doing so.
    if (emitTag)
        emit needEmitProced(tag);
    return ok;
}
