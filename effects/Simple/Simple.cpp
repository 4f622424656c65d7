/*
 * Sets a default brightness of 0, makes the defaults current and creates SimpleProc as the
 * processor.
 */
#include "Simple.h"
#include "SimpleProc.h"

Simple::Simple(QObject *parent) : Zeleffect(0, parent)
{
    setDefaultValue(QStringLiteral("brightness"), 0);
    setParams(defaultParams());
}

Simple::~Simple()
{
    retire();
}

TImProc *Simple::createProc()
{
    return new SimpleProc(this);
}
