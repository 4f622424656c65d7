/*
 * Pins down the default parameter map of RoraVuv and the FlowRules helpers that read and compare
 * such maps. The first test fixes the type and value of the defaults and how they are written to
 * the preset JSON. The later ones take maps from an effect, change single entries, and check how a
 * read is limited to a range and when two maps count as equal. Each test builds its own effect, so
 * no edit carries over.
 */
#include "FlowRules.h"
#include "RoraVuv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Expected type and value of every default entry, as the module screen and presets rely on them.
TEST(RoraVuv, DefaultTable)
{
    RoraVuv e;
    const QVariantMap d = e.defaultParams();
    ASSERT_EQ(d.size(), 79);
    EXPECT_EQ(e.params(), d);
    EXPECT_EQ(e.module(), "RoraVuv");
    EXPECT_FALSE(e.needFullInput());

    struct Row
    {
        const char *key;
        int type;
        double value;
    };
    // Entries that are not a plain Int 0 or an hsl one. The stored type counts as well as the
    // number: vignetteSize must be a Float while vignette.size must be a Double, though both are
    // 0.
    const Row special[] = {
        {"colorization1", QMetaType::Int, 1},     {"saturation1", QMetaType::Int, 1},
        {"postcolorization", QMetaType::Int, 1},  {"postsaturation", QMetaType::Int, 1},
        {"vignetteSpread", QMetaType::Float, 0.5}, {"vignetteSize", QMetaType::Float, 0},
        {"vignette.spread", QMetaType::Double, 0.5}, {"baseradius", QMetaType::Double, 0.2},
        {"baseradius1", QMetaType::Double, 0.2},  {"radius1.max", QMetaType::Double, 1.0},
        {"radius1.min", QMetaType::Double, 0},    {"basesharpness", QMetaType::Double, 0},
        {"basesharpness1", QMetaType::Double, 0}, {"vignette.size", QMetaType::Double, 0},
        {"vignette.strength", QMetaType::Double, 0}, {"vignette.center.x", QMetaType::Double, 0},
        {"vignette.center.y", QMetaType::Double, 0},
    };
    QSet<QString> seen;
    for (const Row &r : special) {
        SCOPED_TRACE(r.key);
        ASSERT_TRUE(d.contains(r.key));
        EXPECT_EQ(d.value(r.key).userType(), r.type);
        EXPECT_DOUBLE_EQ(d.value(r.key).toDouble(), r.value);
        seen.insert(r.key);
    }
    // Each key falls in one group: 17 special rows, 27 hsl doubles, and the rest Int 0. With 79
    // entries in all, that leaves 35 in the last group.
    int hsl = 0;
    for (auto it = d.constBegin(); it != d.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.key().startsWith("hsl.")) {
            ++hsl;
            EXPECT_EQ(it->userType(), QMetaType::Double);
            EXPECT_EQ(it->toDouble(), 0.0);
        } else if (!seen.contains(it.key())) {
            EXPECT_EQ(it->userType(), QMetaType::Int);
            EXPECT_EQ(it->toInt(), 0);
        }
    }
    EXPECT_EQ(hsl, 27);
    for (const char *absent : {"hue", "hue1", "postinverse", "runningMode"})
        EXPECT_FALSE(d.contains(absent)) << absent;
    for (const char *present : {"smudgesize", "smudgecontrast", "posthue", "hsl.lum.magenta", "inverse1"})
        EXPECT_TRUE(d.contains(present)) << present;

    // Typed form: float defaults travel as doubles, ints as ints.
    const QJsonObject o = QJsonDocument::fromJson(e.preset().toUtf8()).object();
    // The preset wraps a value in an object keyed by its type name, since a bare JSON number would
    // not tell an int from a double.
    EXPECT_TRUE(o.value("vignetteSize").toObject().contains("double"));
    EXPECT_TRUE(o.value("vignetteSpread").toObject().contains("double"));
    EXPECT_TRUE(o.value("radius").toObject().contains("int"));
}

TEST(RoraVuv, ClampReads)
{
    RoraVuv e;
    e.setValue("sharpness", 5);
    e.setValue("basesharpness", -0.5);
    e.setValue("basesharpness1", -0.5);
    const QVariantMap p = e.params();
    EXPECT_EQ(p.value("sharpness").toInt(), 5); // the map keeps what the control wrote
    struct Row
    {
        QVariantMap map;
        const char *key;
        float low, high, expect;
    };
    // The limits come from the caller, not from the key: the same -0.5 reads as 0 with a low of 0,
    // but stays -0.5 with a low of -1.
    const Row rows[] = {
        {p, "sharpness", 0, 1, 1.0f},
        {p, "basesharpness", 0, 1, 0.0f},
        {p, "basesharpness1", -1, 1, -0.5f},
        {p, "baseradius", 0, 1, 0.2f},
        {p, "hue", -1, 1, 0.0f},                         // missing reads 0
        {{{"x", QString("abc")}}, "x", -1, 1, 0.0f},     // unconvertible reads 0
        {{{"x", QString("0.25")}}, "x", -1, 1, 0.25f},   // convertible string
        {{{"x", QVariant(0.7f)}}, "x", 0, 0.5f, 0.5f},
        {{{"x", -3}}, "x", 0.25f, 1, 0.25f},
    };
    for (const Row &r : rows)
        EXPECT_FLOAT_EQ(FlowRules::clampParam(r.map, r.key, r.low, r.high), r.expect) << r.key;
}

TEST(RoraVuv, StageTests)
{
    RoraVuv e;
    const QVariantMap defaults = e.defaultParams();
    const QStringList &keys = FlowRules::stage1Keys();
    ASSERT_EQ(keys.size(), 16);

    QVariantMap p = defaults;
    p["radius"] = 0.0; // a slider writes doubles: still equal to the int default
    // This key and the hsl one below lie outside the stage 1 keys, so they leave sameKeys true but
    // make atDefaults false.
    p["postsharpness"] = 0.4;
    p["hsl.hue.red"] = 0.1;
    EXPECT_TRUE(FlowRules::sameKeys(p, defaults, keys));
    EXPECT_FALSE(FlowRules::atDefaults(p, defaults));

    QVariantMap q = defaults;
    q["vignetteSize"] = 0.3;
    EXPECT_FALSE(FlowRules::sameKeys(q, defaults, keys));
    q = defaults;
    // The defaults have no hue entry, so adding one, even at 0, is a difference.
    q["hue"] = 0.0; // missing equals only missing
    EXPECT_FALSE(FlowRules::sameKeys(q, defaults, keys));

    QVariantMap d0 = defaults;
    d0["radius"] = 0.0;
    EXPECT_TRUE(FlowRules::atDefaults(d0, defaults));
    // An entry the defaults lack breaks equality even when its value is false.
    for (const char *extra : {"postinverse", "runningMode"}) {
        QVariantMap x = defaults;
        x[extra] = QVariant(false);
        EXPECT_FALSE(FlowRules::atDefaults(x, defaults)) << extra;
    }
}
