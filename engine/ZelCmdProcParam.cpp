#include "ZelCmdProcParam.h"
#include "TImProc.h"
#include "TImprocServer.h"
#include "Zeleffect.h"

#include <QDebug>

ZelCmdProcParam::ZelCmdProcParam(Zeleffect *effect, const QString &tag, const ESTImage &fullInput,
                                 const ESTImage &input, const ESTImage &input1, const QVariantMap &params)
    : ZelCmd(effect, tag, ProcParam), m_target(effect), m_fullInput(fullInput), m_input(input),
      m_input1(input1), m_params(params)
{
    qDebug() << "ZelCmdProcParam -" << (effect ? effect->module() : QString());
}

bool ZelCmdProcParam::supersedes(const ZelCmd *queued) const
{
    return sameEffect(queued) && queued->kind() == ProcParam && queued->tag() == tag();
}

void ZelCmdProcParam::exec()
{
    TImProc *proc = TImprocServer::instance()->getTImproc(m_target, effectId());
    if (proc)
        proc->procImp(tag(), m_fullInput, m_input, m_input1, m_params);
}
