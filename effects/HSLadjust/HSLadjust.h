#pragma once

#include "Zeleffect.h"

// Hue, saturation and lightness per colour band.
class HSLadjust : public Zeleffect
{
    Q_OBJECT
public:
    explicit HSLadjust(QObject *parent = nullptr);
    ~HSLadjust() override;
    TImProc *createProc() override;

    // Band names in band order (red .. magenta), as used in the parameter keys.
    static const char *const bandNames[8];
};
