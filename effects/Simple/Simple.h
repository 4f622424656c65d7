#pragma once

#include "Zeleffect.h"

// One-slider example module: adds the brightness to the HSL lightness.
class Simple : public Zeleffect
{
    Q_OBJECT
public:
    explicit Simple(QObject *parent = nullptr);
    ~Simple() override;

    TImProc *createProc() override;
};
