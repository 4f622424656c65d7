/*
 * Tests the base class of the effects: parameters, inputs, the enable flag, and the JSON text form
 * in which parameters are saved and restored. Signals are part of the contract, so most tests
 * check which ones fire and that a setter given an unchanged value stays silent. In the text form
 * each value is an object whose key names its type, and reading picks the type from that key. A
 * preset is laid over the defaults, while a parameter array replaces the whole map. Damaged text
 * leaves the current parameters as they were.
 */
#include "SignalLog.h"
#include "TestEffect.h"

#include "TImprocServer.h"

#include <QColor>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QRect>
#include <QSignalSpy>
#include <QVector3D>
#include <gtest/gtest.h>

namespace {

ESTImage image(int w, int h)
{
    return ESTImage(cv::Mat(h, w, CV_8UC4, cv::Scalar(1, 2, 3, 255)), 1, QPoint());
}

// An effect with the three defaults of the region effect.
class RegionLike : public Zeleffect
{
public:
    RegionLike() : Zeleffect(1)
    {
        setDefaultValue("dec", 1);
        setDefaultValue("offset", QPoint(0, 0));
        setDefaultValue("size", QSize(0, 0));
        // setDefaultValue fills only the defaults; this call makes them the current parameters.
        setParams(defaultParams());
    }
    TImProc *createProc() override { return new TestProc(this); }
};

} // namespace

TEST(Zeleffect, SetValueDoubleTolerance)
{
    TestEffect e;
    e.setParams({{"amount", 2.005}});
    QSignalSpy spy(&e, &Zeleffect::paramsChanged);
    // A real value counts as changed only beyond a small tolerance. The difference of 0.005 here
    // is refused, and 0.0096 below is accepted.
    EXPECT_FALSE(e.setValue("amount", 2.0));
    // No comparison with NaN is true, so it must not slip through as a change.
    EXPECT_FALSE(e.setValue("amount", std::nan("")));
    EXPECT_EQ(spy.count(), 0);
    // A refused value is not stored quietly either: the old 2.005 stays.
    EXPECT_DOUBLE_EQ(e.params().value("amount").toDouble(), 2.005);
    EXPECT_TRUE(e.setValue("amount", 2.005 + 0.0096));
    EXPECT_EQ(spy.count(), 1);
}

TEST(Zeleffect, SetValueKeepsRealEntriesRealForWholeNumbers)
{
    TestEffect e;
    e.setParams({{"amount", 0.5}});
    // A caller may pass a whole number as an int. If that type were stored, the entry would lose
    // its tolerance and would be written to presets as "int".
    EXPECT_TRUE(e.setValue("amount", 0));
    EXPECT_EQ(int(e.params().value("amount").type()), int(QMetaType::Double));
    // The tolerance of a real entry still applies after a whole number.
    EXPECT_FALSE(e.setValue("amount", 0.005));
    EXPECT_TRUE(e.preset().contains(QLatin1String("\"amount\":{\"double\":0}")));
}

TEST(Zeleffect, SetValueOtherTypesAndUnknownKeys)
{
    TestEffect e;
    QSignalSpy spy(&e, &Zeleffect::paramsChanged);
    // The default count is 3, so this is no change.
    EXPECT_FALSE(e.setValue("count", 3));
    EXPECT_TRUE(e.setValue("count", 4));
    EXPECT_EQ(spy.count(), 1);
    // A float stored value is compared exactly, not with the double tolerance.
    e.setValue("count", QVariant(float(1.0f)));
    // The difference of 0.001 would be refused for a double entry.
    EXPECT_TRUE(e.setValue("count", QVariant(float(1.001f))));

    spy.clear();
    // The return value and the signal report a change of a known entry. An unknown key yields
    // false and no signal, although the key is added to the map.
    EXPECT_FALSE(e.setValue("nosuchkey", 7));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(e.params().contains("nosuchkey"));
}

TEST(Zeleffect, SetParamsReplacesWhole)
{
    TestEffect e;
    QSignalSpy spy(&e, &Zeleffect::paramsChanged);
    EXPECT_FALSE(e.setParams(e.params()));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(e.setParams({{"count", 1}}));
    // amount is gone: the new map replaces the old one and is not merged into it.
    EXPECT_EQ(e.params().keys(), QStringList({"count"}));
    EXPECT_EQ(spy.count(), 1);
}

TEST(Zeleffect, InputSetters)
{
    TestEffect e;
    SignalLog log;
    log.watch(&e, &Zeleffect::inputChanged, "input");
    log.watch(&e, &Zeleffect::input1Changed, "input1");
    log.watch(&e, &Zeleffect::fullInputChanged, "fullInput");
    ESTImage a = image(4, 4);
    e.setInput(a);
    // A copy of the handle has the same uid, so each setter reports the image once.
    e.setInput(ESTImage(a));
    e.setInput1(a);
    e.setFullInput(a);
    e.setFullInput(a);
    EXPECT_EQ(log.events, QStringList({"input", "input1", "fullInput"}));
    e.setInput(ESTImage());
    EXPECT_EQ(log.events.last(), "input");
    EXPECT_TRUE(e.input().isEmpty());
    log.events.clear();
    e.setInput(ESTImage()); // empty over empty
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(Zeleffect, EnableAndProcWhileEngineIsNotRunning)
{
    TestEffect e;
    QSignalSpy spy(&e, &Zeleffect::enableChanged);
    e.setEnable(false);
    e.setEnable(false);
    e.setEnable(true);
    e.setEnable(true);
    // Four calls but two changes: the effect starts enabled, so only the first false and the first
    // true count.
    EXPECT_EQ(spy.count(), 2);
    // The engine is not running here: the request is dropped and nothing comes back.
    ASSERT_FALSE(TImprocServer::instance()->isRunning());
    QSignalSpy proced(&e, &Zeleffect::proced);
    e.setInput(image(4, 4));
    e.proc("tag");
    e.toCancel();
    // Delivers queued signals first, so a count of zero is not just a signal that has yet to
    // arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(proced.count(), 0);
    // emitProced reports the current output under the given tag: none was made.
    e.emitProced("t");
    ASSERT_EQ(proced.count(), 1);
    EXPECT_EQ(proced.at(0).at(0).toString(), "t");
    EXPECT_TRUE(proced.at(0).at(1).value<ESTImage>().isEmpty());
}

TEST(Zeleffect, ModuleName)
{
    // The name is cut at the first "_QML_", so "A_QML_1_QML_2" becomes "A". In "_QML_5" the marker
    // stands at the very start; cutting there would leave an empty name, so the text stays whole.
    const std::pair<QString, QString> cases[] = {
        {"RoraVuv_QML_12", "RoraVuv"}, {"RoraVuv", "RoraVuv"}, {"_QML_5", "_QML_5"}, {"A_QML_1_QML_2", "A"}};
    for (const auto &c : cases)
        EXPECT_EQ(Zeleffect::moduleName(c.first), c.second);
    TestEffect e;
    EXPECT_EQ(e.module(), "Zeleffect"); // no meta-object of its own
    EXPECT_EQ(e.majorVersion(), 1);
    EXPECT_EQ(e.minorVersion(), 0);
}

TEST(TypedJson, WritesCompactTypedObjects)
{
    // The key carries the type because the number cannot: 2.0 is written as 2 and would otherwise
    // read back as an integer. All integer widths share "int", and float is written as "double".
    // Real rectangles are rounded to whole numbers, such as 1.4 to 1 and 2.6 to 3, while real
    // points and sizes keep their fractions. Types without a text form become an empty object.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(true), R"({"bool":true})"},
        {QVariant(false), R"({"bool":false})"},
        {QVariant(int(-3)), R"({"int":-3})"},
        {QVariant(qulonglong(7)), R"({"int":7})"},
        {QVariant::fromValue<short>(5), R"({"int":5})"},
        {QVariant::fromValue<uchar>(200), R"({"int":200})"},
        {QVariant(0.5), R"({"double":0.5})"},
        {QVariant(float(0.5f)), R"({"double":0.5})"},
        {QVariant(2.0), R"({"double":2})"},
        {QVariant(QString("héllo")), R"({"string":"héllo"})"},
        {QVariant(QRect(10, 20, 30, 40)), R"({"rec_height":40,"rec_width":30,"rec_x":10,"rec_y":20})"},
        {QVariant(QRectF(1.4, 2.6, 3.0, 4.0)), R"({"rec_height":4,"rec_width":3,"rec_x":1,"rec_y":3})"},
        // A damaged preset's rectangle: edges held at the int range, no overflow.
        {QVariant(QRectF(6.7e15, -1e300, 1, qQNaN())),
         R"({"rec_height":0,"rec_width":0,"rec_x":2147483647,"rec_y":-2147483647})"},
        {QVariant(QSize(0, 0)), R"({"height":0,"width":0})"},
        {QVariant(QSizeF(1.5, 2)), R"({"height":2,"width":1.5})"},
        {QVariant(QPoint(0, 0)), R"({"x":0,"y":0})"},
        {QVariant(QPointF(-1.25, 3)), R"({"x":-1.25,"y":3})"},
        {QVariant(QColor(255, 128, 0, 255)), R"({"colorA":255,"colorB":0,"colorG":128,"colorR":255})"},
        {QVariant(QVector3D(1, 2, 3)), R"({})"},
        {QVariant(QVariantList{1, 2}), R"({})"},
    };
    for (const auto &c : cases) {
        QJsonObject o = Zeleffect::toJsonObject(c.first);
        // QJsonObject keeps its keys sorted, so the text can be compared literally and
        // "rec_height" comes before "rec_x".
        EXPECT_EQ(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), c.second) << c.second.toStdString();
    }
}

TEST(TypedJson, ReadsBackByFirstKnownKey)
{
    // Text that does not parse gives an empty object here, which reads back as an invalid value.
    auto read = [](const char *json) {
        return Zeleffect::toQVariant(QJsonDocument::fromJson(json).object());
    };
    EXPECT_EQ(read(R"({"double":0.5})"), QVariant(0.5));
    // QVariant compares numbers across types, so the type is checked separately.
    EXPECT_EQ(read(R"({"double":0.5})").type(), QVariant::Double);
    EXPECT_EQ(read(R"({"int":4})"), QVariant(4));
    EXPECT_EQ(read(R"({"bool":false})"), QVariant(false));
    EXPECT_EQ(read(R"({"string":"a"})"), QVariant(QString("a")));
    // One known key is enough to choose the type; the missing height reads as 0.
    EXPECT_EQ(read(R"({"width":3})"), QVariant(QSizeF(3, 0)));
    EXPECT_EQ(read(R"({"x":1,"y":2})"), QVariant(QPointF(1, 2)));
    EXPECT_EQ(read(R"({"rec_x":1,"rec_y":2,"rec_width":3,"rec_height":4})"), QVariant(QRectF(1, 2, 3, 4)));
    EXPECT_EQ(read(R"({"colorR":255,"colorG":128,"colorB":0,"colorA":255})"), QVariant(QColor(255, 128, 0)));
    // Colour components from outside clamp to 0..255.
    EXPECT_EQ(read(R"({"colorR":300,"colorG":-5,"colorB":"x","colorA":1e30})"), QVariant(QColor(255, 0, 0, 255)));
    // "bool" wins over later keys; an unknown key set is invalid.
    EXPECT_EQ(read(R"({"int":1,"bool":true})"), QVariant(true));
    EXPECT_FALSE(read(R"({"z":1})").isValid());
    EXPECT_FALSE(read(R"({})").isValid());
}

TEST(TypedJson, PresetAndParamArrayOfTheRegionDefaults)
{
    RegionLike e;
    EXPECT_EQ(e.preset(), R"({"dec":{"int":1},"offset":{"x":0,"y":0},"size":{"height":0,"width":0}})");
    // The same content as the preset, split into one object for each parameter and in the same key
    // order.
    EXPECT_EQ(e.paramArray(),
              QStringList({R"({"dec":{"int":1}})", R"({"offset":{"x":0,"y":0}})", R"({"size":{"height":0,"width":0}})"}));

    // Read back, integer points and sizes come back in their floating-point forms.
    const QJsonObject o = QJsonDocument::fromJson(e.preset().toUtf8()).object();
    EXPECT_EQ(Zeleffect::toQVariant(o.value("offset").toObject()), QVariant(QPointF(0, 0)));
    EXPECT_EQ(Zeleffect::toQVariant(o.value("offset").toObject()).type(), QVariant::PointF);
    EXPECT_EQ(Zeleffect::toQVariant(o.value("size").toObject()).type(), QVariant::SizeF);
    // They compare equal to the integer defaults, so applying the text changes nothing.
    QSignalSpy spy(&e, &Zeleffect::paramsChanged);
    e.setPreset(e.preset());
    EXPECT_EQ(spy.count(), 0);
}

TEST(TypedJson, SetPreset)
{
    TestEffect e;
    SignalLog log;
    log.watch(&e, &Zeleffect::paramsChanged, "params");
    log.watch(&e, &Zeleffect::presetChanged, "preset");

    const QString text = R"({"amount":{"double":0.75},"extra":{"string":"x"}})";
    e.setPreset(text);
    e.setPreset(text);
    // The second, identical text changes no parameter but is still announced as a preset.
    EXPECT_EQ(log.events, QStringList({"params", "preset", "preset"}));
    EXPECT_DOUBLE_EQ(e.params().value("amount").toDouble(), 0.75);
    // Keys that the defaults do not know are taken over from the text.
    EXPECT_EQ(e.params().value("extra").toString(), "x");
    EXPECT_EQ(e.params().value("count").toInt(), 3); // from the defaults

    // The empty text applies the defaults.
    log.events.clear();
    // The log records only names, so a spy is needed to see that the signal carries the text as it
    // was given.
    QSignalSpy presetSpy(&e, &Zeleffect::presetChanged);
    e.setPreset(QString());
    // The extra key from the first preset is gone too, since a preset starts from the defaults and
    // not from the current parameters.
    EXPECT_EQ(e.params(), e.defaultParams());
    EXPECT_EQ(log.events, QStringList({"params", "preset"}));
    EXPECT_EQ(presetSpy.takeFirst().at(0).toString(), QString());
}

TEST(TypedJson, SetPresetWithUnsupportedValueDropsItFromTheNextPreset)
{
    TestEffect e;
    // A vector has no typed form, so its entry is written as an empty object.
    e.setValue("vec", QVariant(QVector3D(1, 2, 3)));
    const QString written = R"({"amount":{"double":0.5},"vec":{}})";
    e.setPreset(written);
    EXPECT_TRUE(e.params().contains("vec"));
    // Reading the empty object gives an invalid value: the key survives, the value does not. The
    // next preset leaves such an entry out.
    EXPECT_FALSE(e.params().value("vec").isValid());
    EXPECT_FALSE(e.preset().contains("vec"));
    EXPECT_EQ(e.paramArray().size(), 4);
}

TEST(TypedJson, DamagedPresetsKeepTheParameters)
{
    // In turn: a missing closing brace, plain text, an array, a bare string and a text cut short.
    // The third and fourth are valid JSON but not objects.
    const QString damaged[] = {R"({"amount":{"double":0.9})", "not json", "[1,2,3]", R"("text")", "{\"a\":"};
    for (const QString &text : damaged) {
        TestEffect e;
        // This differs from the default of 0.5, so falling back to the defaults would be noticed.
        e.setValue("amount", 0.25);
        const QVariantMap before = e.params();
        QSignalSpy presetSpy(&e, &Zeleffect::presetChanged);
        e.setPreset(text);
        EXPECT_EQ(e.params(), before) << text.toStdString();
        // The signal fires even though nothing was applied.
        EXPECT_EQ(presetSpy.count(), 1);
    }
    // A member that is not a typed object is skipped; the rest applies.
    TestEffect e;
    e.setPreset(R"({"amount":5,"count":{"int":9}})");
    // The bare number 5 names no type, so amount keeps its default.
    EXPECT_DOUBLE_EQ(e.params().value("amount").toDouble(), 0.5);
    EXPECT_EQ(e.params().value("count").toInt(), 9);
}

TEST(TypedJson, SetParamArray)
{
    TestEffect e;
    QSignalSpy params(&e, &Zeleffect::paramsChanged);
    QSignalSpy preset(&e, &Zeleffect::presetChanged);
    // The later entry wins for a repeated key. The map is put together first and set once, which
    // is why a single paramsChanged is expected, and presetChanged stays silent.
    e.setParamArray({R"({"count":{"int":1}})", R"({"count":{"int":2}})"});
    // Unlike with setPreset, the defaults do not fill in the missing keys.
    EXPECT_EQ(e.params(), QVariantMap({{"count", 2}}));
    EXPECT_EQ(params.count(), 1);
    EXPECT_EQ(preset.count(), 0);

    // Round trip of the full form.
    TestEffect f;
    // 0.125 is exact in binary, so the trip through text cannot change it.
    f.setValue("amount", 0.125);
    TestEffect g;
    g.setParamArray(f.paramArray());
    EXPECT_EQ(g.params(), f.params());

    // Malformed texts are skipped; nothing usable keeps the parameters.
    e.setParamArray({"garbage", R"({"amount":{"double":0.3}})", "{}", R"({"x":1})"});
    EXPECT_EQ(e.params(), QVariantMap({{"amount", 0.3}}));
    const QVariantMap before = e.params();
    e.setParamArray({"garbage", "{}", "[]"});
    EXPECT_EQ(e.params(), before);
    // An empty list does not clear the parameters; it is treated like a list with nothing usable
    // in it.
    e.setParamArray({});
    EXPECT_EQ(e.params(), before);
}
