#pragma once

#include "SpotHealOp.h"
#include "ZelCmdProcParam.h"

class SpotHeal;

// A spot-heal request: the inputs and the edits to render, as they were when it was made.
class SpotHealCmd : public ZelCmdProcParam
{
public:
    SpotHealCmd(SpotHeal *effect, const QString &tag, int cmdUid, const SpotHealScene &scene);

protected:
    bool run() override;

private:
    SpotHeal *m_spotHeal;
    SpotHealScene m_scene;
};
