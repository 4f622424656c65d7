#pragma once

#include "TImProc.h"

// Worker side of Quickadjust: hands the input on.
class QuickadjustProc : public TImProc
{
    Q_OBJECT
public:
    explicit QuickadjustProc(QObject *effect) : TImProc(effect) {}

    ESTImage updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap) override { return in; }
};
