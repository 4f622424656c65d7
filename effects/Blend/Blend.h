#pragma once

#include "Zeleffect.h"

// Composites the module's result (input) over its unedited input (input1).
class Blend : public Zeleffect
{
    Q_OBJECT
public:
    explicit Blend(QObject *parent = nullptr);
    ~Blend() override;

    TImProc *createProc() override;
};
