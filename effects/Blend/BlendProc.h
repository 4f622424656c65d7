#pragma once

#include "TImProc.h"

// Worker side of Blend: the top image (input) over the base image (input1).
class BlendProc : public TImProc
{
    Q_OBJECT
public:
    explicit BlendProc(QObject *effect);
    ~BlendProc() override;

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;

    static int modeNumber(const QString &name);
};
