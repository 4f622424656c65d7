/*
 * Sets up an effect with a strength of 0 and a CalmixProc as its worker.
 */
#include "Calmix.h"
#include "CalmixProc.h"

Calmix::Calmix(QObject *parent) : Zeleffect(0, parent)
{
    setDefaultValue(QStringLiteral("strength"), 0);
    setParams(defaultParams());
}

Calmix::~Calmix()
{
    retire();
}

TImProc *Calmix::createProc()
{
    return new CalmixProc(this);
}
