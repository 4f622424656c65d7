#pragma once

#include "Zeleffect.h"

// Preset border: the textured border with its shape taken from a built-in table by type.
class KVBorder : public Zeleffect
{
    Q_OBJECT
public:
    explicit KVBorder(QObject *parent = nullptr);
    ~KVBorder() override;

    TImProc *createProc() override;
};
