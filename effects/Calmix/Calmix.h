#pragma once

#include "Zeleffect.h"

// The smallest module: its strength travels with the parameters and leaves the image as it is.
class Calmix : public Zeleffect
{
    Q_OBJECT
public:
    explicit Calmix(QObject *parent = nullptr);
    ~Calmix() override;

    TImProc *createProc() override;
};
