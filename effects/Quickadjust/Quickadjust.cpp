/*
 * Supplies the pass-through worker and calls retire() when the module is destroyed.
 */
#include "Quickadjust.h"
#include "QuickadjustProc.h"

Quickadjust::Quickadjust(QObject *parent) : Zeleffect(0, parent) {}

Quickadjust::~Quickadjust()
{
    retire();
}

TImProc *Quickadjust::createProc()
{
    return new QuickadjustProc(this);
}
