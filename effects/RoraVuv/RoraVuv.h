#pragma once

#include "Zeleffect.h"

// The two-stage flow-field effect: bright or dark flow lines drawn from the photograph.
class RoraVuv : public Zeleffect
{
    Q_OBJECT
public:
    explicit RoraVuv(QObject *parent = nullptr);
    ~RoraVuv() override;

    TImProc *createProc() override;

    // The 79 default entries with their variant types.
    static QVariantMap defaultTable();
};
