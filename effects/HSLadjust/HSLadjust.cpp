/*
 * Gives 27 keys a default of 0, each made of hue, sat or lum plus a band name or All, makes these
 * the current parameters, and creates the processor that reads them.
 */
#include "HSLadjust.h"

#include "HSLadjustProc.h"

const char *const HSLadjust::bandNames[8] = {"Red", "Orange", "Yellow", "Green", "Aquas", "Blue", "Purple", "Magenta"};

HSLadjust::HSLadjust(QObject *parent) : Zeleffect(0, parent)
{
    for (const char *prefix : {"hue", "sat", "lum"}) {
        for (const char *band : bandNames)
            setDefaultValue(QString::fromLatin1(prefix) + QString::fromLatin1(band), 0);
        setDefaultValue(QString::fromLatin1(prefix) + QStringLiteral("All"), 0);
    }
    setParams(defaultParams());
}

HSLadjust::~HSLadjust()
{
    retire();
}

TImProc *HSLadjust::createProc()
{
    return new HSLadjustProc(this);
}
