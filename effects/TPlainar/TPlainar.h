#pragma once

#include "Zeleffect.h"

// Simplification: flattens the image into regions of even colour.
class TPlainar : public Zeleffect
{
    Q_OBJECT
public:
    explicit TPlainar(QObject *parent = nullptr);
    ~TPlainar() override;

    TImProc *createProc() override;
};
