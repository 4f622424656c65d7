#include "KVBorderDev.h"
#include "KVBorderDevProc.h"

#include <QVector3D>

KVBorderDev::KVBorderDev(QObject *parent) : Zeleffect(0, parent)
{
    const char *const ints[] = {"borderSize", "borderSpread", "borderClean", "borderType", "borderRandom"};
    for (const char *key : ints)
        setDefaultValue(QLatin1String(key), 0);
    setDefaultValue(QStringLiteral("borderColor"), QString());
    setDefaultValue(QStringLiteral("borderTexture"), 0);
    setDefaultValue(QStringLiteral("dualTone"), 0);
    for (int i = 1; i <= 10; ++i)
        setDefaultValue(QStringLiteral("border%1").arg(i), 0);
    setDefaultValue(QStringLiteral("grunge_texture_selector"), QVector3D(0, 0, 0));
    setParams(defaultParams());
}

KVBorderDev::~KVBorderDev()
{
    retire();
}

TImProc *KVBorderDev::createProc()
{
    return new KVBorderDevProc(this);
}
