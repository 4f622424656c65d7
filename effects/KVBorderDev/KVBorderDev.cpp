/*
 * Registers the border's parameters with neutral defaults, makes them the current values and
 * supplies the processor that renders them. The default list is a static function, so another
 * effect can register the same keys with its own number of numbered ones.
 */
#include "KVBorderDev.h"
#include "KVBorderDevProc.h"

#include <QVector3D>

KVBorderDev::KVBorderDev(QObject *parent) : Zeleffect(0, parent)
{
    addBorderDefaults(this, 10);
    // Must follow the registration, because defaultParams() supplies the starting values.
    setParams(defaultParams());
}

void KVBorderDev::addBorderDefaults(Zeleffect *effect, int lastBorderKey)
{
    const char *const ints[] = {"borderSize", "borderSpread", "borderClean", "borderType", "borderRandom"};
    for (const char *key : ints)
        effect->setDefaultValue(QLatin1String(key), 0);
    effect->setDefaultValue(QStringLiteral("borderColor"), QString());
    effect->setDefaultValue(QStringLiteral("borderTexture"), 0);
    effect->setDefaultValue(QStringLiteral("dualTone"), 0);
    for (int i = 1; i <= lastBorderKey; ++i)
        effect->setDefaultValue(QStringLiteral("border%1").arg(i), 0);
    effect->setDefaultValue(QStringLiteral("grunge_texture_selector"), QVector3D(0, 0, 0));
}

KVBorderDev::~KVBorderDev()
{
    retire();
}

TImProc *KVBorderDev::createProc()
{
    return new KVBorderDevProc(this);
}
