/*
 * Binds one render request to the effect's inputs and its own copy of the edits, then passes them
 * to the effect's processor, failing when there is none.
 */
#include "SpotHealCmd.h"
#include "SpotHeal.h"
#include "SpotHealProc.h"
#include "TImprocServer.h"

SpotHealCmd::SpotHealCmd(SpotHeal *effect, const QString &tag, int cmdUid, const SpotHealScene &scene)
    : ZelCmdProcParam(effect, tag, effect->fullInput(), effect->input(), effect->input1(), effect->params(), cmdUid),
      m_spotHeal(effect), m_scene(scene)
{
}

bool SpotHealCmd::run()
{
    auto *proc = static_cast<SpotHealProc *>(TImprocServer::instance()->getTImproc(m_spotHeal, effectId()));
    if (!proc)
        return false;
    return proc->render(fullInput(), input(), m_scene);
}
