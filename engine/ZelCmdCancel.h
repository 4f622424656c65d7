#pragma once

#include "ZelCmd.h"

// Cancel rule: never queued, only used to drop an effect's queued commands.
class ZelCmdCancel : public ZelCmd
{
public:
    explicit ZelCmdCancel(const Zeleffect *effect);

    bool supersedes(const ZelCmd *queued) const override;
    void exec() override;
};
