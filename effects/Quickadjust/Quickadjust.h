#pragma once

#include "Zeleffect.h"

// Module without parameters of its own: its result is its input.
class Quickadjust : public Zeleffect
{
    Q_OBJECT
public:
    explicit Quickadjust(QObject *parent = nullptr);
    ~Quickadjust() override;

    TImProc *createProc() override;
};
