/*
 * Scans both maps for differing keys and keeps the lowest step found.
 */
#include "ParamSteps.h"

int ParamSteps::firstChanged(const QVariantMap &a, const QVariantMap &b, int (*stepOf)(const QString &), int none)
{
    // Only steps below none can be reported.
    int first = none;
    auto scan = [&](const QVariantMap &x, const QVariantMap &y) {
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            const int s = stepOf(it.key());
            if (s < first && (!y.contains(it.key()) || it.value() != y.value(it.key())))
                first = s;
        }
    };
    scan(a, b);
    // Catches keys that only b holds.
    scan(b, a);
    return first;
}
