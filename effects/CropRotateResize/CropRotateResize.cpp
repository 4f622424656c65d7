/*
 * Sets up the crop effect with defaults that ask for no change: the negative crop size makes the
 * worker fall back to the image size, at scale 1, without rotation or offset.
 */
#include "CropRotateResize.h"
#include "CropRotateResizeProc.h"

#include <QPointF>
#include <QSize>

CropRotateResize::CropRotateResize(QObject *parent) : Zeleffect(0, parent)
{
    setParams(defaultParams());
}

CropRotateResize::~CropRotateResize()
{
    retire();
}

TImProc *CropRotateResize::createProc()
{
    return new CropRotateResizeProc(this);
}

QVariantMap CropRotateResize::defaultParams()
{
    QVariantMap map;
    map.insert("cropSize", QSize(-1, -1));
    map.insert("center", QPointF(-100000, -100000));
    map.insert("scale", 1);
    map.insert("rotate", 0);
    map.insert("cropOffset", QPointF(0, 0));
    return map;
}
