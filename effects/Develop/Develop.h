#pragma once

#include "Zeleffect.h"

// Tone and colour development: exposure, local contrast, detail, colour, split tone, vignette.
class Develop : public Zeleffect
{
    Q_OBJECT
public:
    explicit Develop(QObject *parent = nullptr);
    ~Develop() override;
    TImProc *createProc() override;
};
