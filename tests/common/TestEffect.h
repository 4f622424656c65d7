/*
 * Gives engine tests an effect with one default each of double, int, bool and string type, and a
 * processor that hands its input straight back.
 */
#pragma once

#include "TImProc.h"
#include "Zeleffect.h"

#include <QColor>
#include <QPoint>
#include <QSize>

// A small concrete effect for engine tests: a few typed defaults, a pass-through processor.
class TestProc : public TImProc
{
public:
    explicit TestProc(QObject *effect) : TImProc(effect) {}
    ESTImage updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap) override { return in; }
};

class TestEffect : public Zeleffect
{
public:
    explicit TestEffect(QObject *parent = nullptr) : Zeleffect(0, parent)
    {
        setDefaultValue("amount", 0.5);
        setDefaultValue("count", 3);
        setDefaultValue("enabled", true);
        setDefaultValue("name", QString("flow"));
        setParams(defaultParams());
    }
    // Called here, while the object is still a TestEffect; in the base destructor virtual calls
    // would no longer reach this class.
    ~TestEffect() override { retire(); }
    TImProc *createProc() override { return new TestProc(this); }
};
