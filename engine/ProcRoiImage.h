#pragma once

#include "TImProc.h"

// Worker side of ZelRoiImage: one resize per plane.
class ProcRoiImage : public TImProc
{
    Q_OBJECT
public:
    explicit ProcRoiImage(QObject *effect);

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
};
