#include "KVBorder.h"
#include "KVBorderProc.h"

#include <QVector3D>

KVBorder::KVBorder(QObject *parent) : Zeleffect(0, parent)
{
    const char *const ints[] = {"borderSize", "borderSpread", "borderClean", "borderType", "borderRandom"};
    for (const char *key : ints)
        setDefaultValue(QLatin1String(key), 0);
    setDefaultValue(QStringLiteral("borderColor"), QString());
    setDefaultValue(QStringLiteral("borderTexture"), 0);
    setDefaultValue(QStringLiteral("dualTone"), 0);
    for (int i = 1; i <= 9; ++i)
        setDefaultValue(QStringLiteral("border%1").arg(i), 0);
    setDefaultValue(QStringLiteral("grunge_texture_selector"), QVector3D(0, 0, 0));
    setParams(defaultParams());
}

KVBorder::~KVBorder()
{
    retire();
}

TImProc *KVBorder::createProc()
{
    return new KVBorderProc(this);
}
