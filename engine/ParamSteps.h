#pragma once

#include <QString>
#include <QVariantMap>

// Stage reuse in multi-pass effects: which of an effect's steps must run again for new parameters.
class ParamSteps
{
public:
    // The first step (by stepOf) that reads a key whose values differ between the maps, a key
    // missing from one map counting as changed; none when no key differs.
    static int firstChanged(const QVariantMap &a, const QVariantMap &b, int (*stepOf)(const QString &), int none);
};
