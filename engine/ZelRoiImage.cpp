/*
 * Sets up an effect that asks for the full input and starts undecimated with zero offset and size,
 * and detaches it from the engine on destruction.
 */
#include "ZelRoiImage.h"
#include "ProcRoiImage.h"

#include <QPoint>
#include <QSize>

ZelRoiImage::ZelRoiImage(QObject *parent) : Zeleffect(1, parent)
{
    setParams(defaultParams());
}

ZelRoiImage::~ZelRoiImage()
{
    retire();
}

TImProc *ZelRoiImage::createProc()
{
    return new ProcRoiImage(this);
}

QVariantMap ZelRoiImage::defaultParams()
{
    QVariantMap m;
    m.insert(QStringLiteral("dec"), 1);
    m.insert(QStringLiteral("offset"), QPoint(0, 0));
    m.insert(QStringLiteral("size"), QSize(0, 0));
    return m;
}
