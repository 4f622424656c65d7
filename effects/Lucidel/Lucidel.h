#pragma once

#include "Zeleffect.h"

// Multi-band local contrast with exposure and the colour stage.
class Lucidel : public Zeleffect
{
    Q_OBJECT
public:
    explicit Lucidel(QObject *parent = nullptr);
    ~Lucidel() override;
    TImProc *createProc() override;
};
