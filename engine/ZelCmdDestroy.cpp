/*
 * Deletes the effect's processor by id, and makes only an earlier Destroy of the same effect
 * redundant.
 */
#include "ZelCmdDestroy.h"
#include "TImprocServer.h"

ZelCmdDestroy::ZelCmdDestroy(const Zeleffect *effect) : ZelCmd(effect, QString(), Destroy) {}

bool ZelCmdDestroy::supersedes(const ZelCmd *queued) const
{
    return sameEffect(queued) && queued->kind() == Destroy;
}

void ZelCmdDestroy::exec()
{
    TImprocServer::instance()->deleteTImproc(effectId());
}
