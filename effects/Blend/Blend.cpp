/*
 * Sets up blending with full-opacity Normal as the default and hands the pixel work to a
 * BlendProc.
 */
#include "Blend.h"
#include "BlendProc.h"

Blend::Blend(QObject *parent) : Zeleffect(0, parent)
{
    setDefaultValue(QStringLiteral("opacity"), 1.0f);
    setDefaultValue(QStringLiteral("blendMode"), QStringLiteral("Normal"));
    setParams(defaultParams());
}

Blend::~Blend()
{
    retire();
}

TImProc *Blend::createProc()
{
    return new BlendProc(this);
}
