#pragma once

#include <QObject>
#include <QStringList>

// Records signal names in emission order across several signals.
struct SignalLog
{
    QStringList events;
    template <class Obj, class Signal>
    void watch(Obj *obj, Signal signal, const QString &name)
    {
        QObject::connect(obj, signal, [this, name] { events << name; });
    }
};
