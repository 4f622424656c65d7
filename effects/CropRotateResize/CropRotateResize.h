#pragma once

#include "Zeleffect.h"

// Crop, rotate and straighten: rotates and scales about the crop centre, then cuts the crop.
class CropRotateResize : public Zeleffect
{
    Q_OBJECT
public:
    explicit CropRotateResize(QObject *parent = nullptr);
    ~CropRotateResize() override;

    TImProc *createProc() override;

public slots:
    // Built anew on every call; the default map of the base stays empty.
    QVariantMap defaultParams() override;
};
