#pragma once

#include "Zeleffect.h"

// Textured border: two soft masks shaped by ten parameters and the type's texture set.
class KVBorderDev : public Zeleffect
{
    Q_OBJECT
public:
    explicit KVBorderDev(QObject *parent = nullptr);
    ~KVBorderDev() override;

    TImProc *createProc() override;

    // The border parameters with their defaults, border1 to border<lastBorderKey> included.
    static void addBorderDefaults(Zeleffect *effect, int lastBorderKey);
};
