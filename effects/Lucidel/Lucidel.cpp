/*
 * Registers the effect's slider defaults, applies them as the current parameters and creates the
 * processor that reads them. The dotted keys must match those LucidelProc looks up, since the
 * names are their only link. Defaults are zero except vignette size and transit, which start at
 * 0.5.
 */
#include "Lucidel.h"

#include "LucidelProc.h"

Lucidel::Lucidel(QObject *parent) : Zeleffect(0, parent)
{
    static const struct
    {
        const char *key;
        double value;
    } defaults[] = {
        {"lucidel.low", 0.0},
        {"lucidel.medium", 0.0},
        {"lucidel.high", 0.0},
        {"lucidel.sharpness", 0.0},
        {"exposure.brightness", 0.0},
        {"exposure.shadow", 0.0},
        {"exposure.highlight", 0.0},
        {"color.saturation", 0.0},
        {"color.temperature", 0.0},
        {"color.vibrance", 0.0},
        {"color.tint", 0.0},
        {"splittone.highlighthue", 0.0},
        {"splittone.highlightsat", 0.0},
        {"splittone.shadowhue", 0.0},
        {"splittone.shadowsat", 0.0},
        {"splittone.balance", 0.0},
        {"vignette.amount", 0.0},
        {"vignette.size", 0.5},
        {"vignette.roundness", 0.0},
        {"vignette.transit", 0.5},
        {"grain.grain", 0.0},
    };
    for (const auto &d : defaults)
        setDefaultValue(QString::fromLatin1(d.key), d.value);
    setParams(defaultParams());
}

Lucidel::~Lucidel()
{
    // Runs here, while the Lucidel part of the object still exists.
    retire();
}

TImProc *Lucidel::createProc()
{
    return new LucidelProc(this);
}
