#pragma once

#include "BorderProcBase.h"

// Renders the textured border onto the input: GL masks, CPU composite.
class KVBorderDevProc : public BorderProcBase
{
    Q_OBJECT
public:
    explicit KVBorderDevProc(QObject *effect);

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;

protected:
    GLBorderBase *createProgram() override;
};
