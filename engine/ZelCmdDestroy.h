#pragma once

#include "ZelCmd.h"

// Destroy notice: the effect's processor is deleted on the worker thread.
class ZelCmdDestroy : public ZelCmd
{
public:
    explicit ZelCmdDestroy(const Zeleffect *effect);

    bool supersedes(const ZelCmd *queued) const override;
    void exec() override;
};
