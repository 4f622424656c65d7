/*
 * Registers twenty tone and colour parameters, which start at 0, and supplies the DevelopProc that
 * renders them.
 */
#include "Develop.h"

#include "DevelopProc.h"

Develop::Develop(QObject *parent) : Zeleffect(0, parent)
{
    static const char *const keys[] = {
        "brightness", "contrast", "shadow",   "highlight", "dynamic", "details",  "fade",
        "saturation", "vibrance", "temperature", "tint",   "hlHue",   "hlSat",    "sdHue",
        "sdSat",      "hsMidp",   "vtAmount", "vtMidp",    "vtRound", "vtFeather"};
    for (const char *key : keys)
        setDefaultValue(QString::fromLatin1(key), 0);
    setParams(defaultParams());
}

Develop::~Develop()
{
    // Called here because createProc no longer dispatches to Develop once this body has ended.
    retire();
}

TImProc *Develop::createProc()
{
    return new DevelopProc(this);
}
