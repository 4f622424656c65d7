/*
 * Matches every queued command of the same effect except a Destroy, so a pending deletion of its
 * processor is kept.
 */
#include "ZelCmdCancel.h"
#include "TImprocServer.h"

ZelCmdCancel::ZelCmdCancel(const Zeleffect *effect) : ZelCmd(effect, QString(), Cancel) {}

bool ZelCmdCancel::supersedes(const ZelCmd *queued) const
{
    return sameEffect(queued) && queued->kind() != Destroy;
}

void ZelCmdCancel::exec()
{
    TImprocServer::instance()->deleteTImproc(effectId());
}
