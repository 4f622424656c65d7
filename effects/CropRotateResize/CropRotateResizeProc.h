#pragma once

#include "TImProc.h"

// CPU crop: affine warp about the crop centre, sub-pixel luma crop, half-resolution colour crop.
class CropRotateResizeProc : public TImProc
{
    Q_OBJECT
public:
    explicit CropRotateResizeProc(QObject *effect);

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
};
