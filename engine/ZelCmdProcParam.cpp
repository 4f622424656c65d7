/*
 * Runs one processing request on the effect's processor and, if it has a command id, posts the
 * outcome to the effect. exec reports the result of run, and the destructor then reports a failure
 * that counts only if nothing was reported before.
 */
#include "ZelCmdProcParam.h"
#include "KvLog.h"
#include "TImProc.h"
#include "TImprocServer.h"
#include "Zeleffect.h"

#include <QDebug>

// The id decides the kind: a positive cmdUid makes a ProcCmd, anything else is stored as 0 and
// makes a ProcParam.
ZelCmdProcParam::ZelCmdProcParam(Zeleffect *effect, const QString &tag, const ESTImage &fullInput,
                                 const ESTImage &input, const ESTImage &input1, const QVariantMap &params,
                                 int cmdUid)
    : ZelCmd(effect, tag, cmdUid > 0 ? ProcCmd : ProcParam), m_target(effect), m_fullInput(fullInput),
      m_input(input), m_input1(input1), m_params(params), m_cmdUid(cmdUid > 0 ? cmdUid : 0)
{
    qCDebug(lcEngine) << "ZelCmdProcParam -" << (effect ? effect->module() : QString()) << m_cmdUid;
}

ZelCmdProcParam::~ZelCmdProcParam()
{
    // Dropped unrun (cancelled, engine not running) or stopped by an exception.
    report(false);
}

bool ZelCmdProcParam::supersedes(const ZelCmd *queued) const
{
    // An id request displaces nothing, and because the test below accepts only ProcParam, it is
    // not displaced by a later request either.
    if (m_cmdUid > 0)
        return false;
    return sameEffect(queued) && queued->kind() == ProcParam && queued->tag() == tag();
}

bool ZelCmdProcParam::isPreviewTag(const QString &tag)
{
    return tag == QLatin1String("==procPreviewTag==") || tag == QLatin1String("==origPreviewTag==");
}

bool ZelCmdProcParam::stoppable() const
{
    return kind() == ProcParam && isPreviewTag(tag());
}

void ZelCmdProcParam::exec()
{
    report(run());
}

bool ZelCmdProcParam::run()
{
    TImProc *proc = TImprocServer::instance()->getTImproc(m_target, effectId());
    if (!proc)
        return false;
    return proc->procImp(tag(), m_fullInput, m_input, m_input1, m_params, m_cmdUid == 0);
}

void ZelCmdProcParam::report(bool ok)
{
    // m_reported is set before posting, so the destructor's call after a completed exec does
    // nothing.
    if (m_cmdUid <= 0 || m_reported)
        return;
    m_reported = true;
    Zeleffect::postCmdFinished(effectId(), m_cmdUid, ok);
}
