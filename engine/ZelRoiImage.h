#pragma once

#include "Zeleffect.h"

// Cuts a region (offset, size in output pixels) out of the full input, decimated by dec.
class ZelRoiImage : public Zeleffect
{
    Q_OBJECT
public:
    explicit ZelRoiImage(QObject *parent = nullptr);
    ~ZelRoiImage() override;

    TImProc *createProc() override;

public slots:
    QVariantMap defaultParams() override;
};
