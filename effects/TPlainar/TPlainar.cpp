/*
 * Sets both parameters, "plainar" and "sharpenRadius", to 0 by default and leaves the processing
 * to TPlainarProc.
 */
#include "TPlainar.h"
#include "TPlainarProc.h"

TPlainar::TPlainar(QObject *parent) : Zeleffect(0, parent)
{
    setDefaultValue(QStringLiteral("plainar"), 0);
    setDefaultValue(QStringLiteral("sharpenRadius"), 0);
    setParams(defaultParams());
}

TPlainar::~TPlainar()
{
    retire();
}

TImProc *TPlainar::createProc()
{
    return new TPlainarProc(this);
}
