#pragma once

#include "BorderProcBase.h"

// Renders a preset border onto the input: the shape comes from the built-in table by type.
class KVBorderProc : public BorderProcBase
{
    Q_OBJECT
public:
    explicit KVBorderProc(QObject *effect);

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;

    // "#rrggbb" to fractions; a pair that is not hexadecimal (or missing) reads as 0.
    static QVector3D parseColour(const QString &text);

protected:
    GLBorderBase *createProgram() override;
};
