/*
 * Fills in the border defaults, makes them the current parameters, and creates the processor that
 * renders them.
 */
#include "KVBorder.h"
#include "KVBorderDev.h"
#include "KVBorderProc.h"

KVBorder::KVBorder(QObject *parent) : Zeleffect(0, parent)
{
    KVBorderDev::addBorderDefaults(this, 9);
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
