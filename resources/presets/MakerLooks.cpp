/*
 * Turns the text of a looks file into rows of presets. parse() splits the text into looks and
 * keeps them in m_looks; rows() then creates a fresh effect for each row, lays the look's values
 * over the effect's defaults and stores the preset text that the effect gives back. parse() has to
 * run first, or rows() yields just the default rows. Module ids are checked while parsing, keys
 * and kinds of value only in rows(), where the defaults are at hand; both report the line in the
 * looks file.
 */
#include "MakerLooks.h"

#include "CropRotateResize.h"
#include "Develop.h"
#include "HSLadjust.h"
#include "KVBorder.h"
#include "KVBorderDev.h"
#include "Lucidel.h"
#include "RoraVuv.h"
#include "Simple.h"
#include "SpotHeal.h"
#include "TPlainar.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace {

// Registry id -> effect, in registry order (ids without an effect are left out).
struct ModuleEffect {
    // Must consist of lowercase letters, because the header pattern in parse() accepts nothing
    // else between the brackets.
    const char *id;
    Zeleffect *(*make)();
};

// Gives each effect class a plain function with the same signature, so that the table can hold
// them. The caller owns the new object; createEffect() puts it straight into a unique_ptr.
template <class T> Zeleffect *make()
{
    return new T;
}

// The order here is also the order of modules() and so of the default rows.
const ModuleEffect kModules[] = {
    {"develop", make<Develop>},   {"lucidel", make<Lucidel>},       {"hsl", make<HSLadjust>},
    {"roravuv", make<RoraVuv>},   {"crop", make<CropRotateResize>}, {"spotheal", make<SpotHeal>},
    {"borderdev", make<KVBorderDev>},
    {"border", make<KVBorder>},   {"simple", make<Simple>},         {"plainar", make<TPlainar>},
};

// Release date of the shipped presets, in the script engine's date text form.
const char *kCreatedAt = "Tue Dec 15 2026 12:00:00 GMT+0000";

// Fits a parsed value, which is a string, a bool or a double, to the type of the effect's default.
// Kinds are not converted into each other: a quoted "3" for a numeric key sets ok to false, and so
// does a default of another type, such as a list.
QVariant typedValue(const QVariant &def, const QVariant &value, bool *ok)
{
    *ok = true;
    switch (int(def.type())) {
    case QMetaType::QString:
        if (value.type() == QVariant::String)
            return value;
        break;
    case QMetaType::Bool:
        if (value.type() == QVariant::Bool)
            return value;
        break;
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Float:
        if (value.type() == QVariant::Double) {
            const double d = value.toDouble();
            // For an int default, 3 is stored as the int 3, while 2.5 falls through and stays a
            // double.
            if (def.type() == QVariant::Int && d == std::floor(d))
                return QVariant(int(d));
            if (int(def.type()) == QMetaType::Float)
                return QVariant(float(d));
            return QVariant(d);
        }
        break;
    default:
        break;
    }
    *ok = false;
    return QVariant();
}

// The effect's preset without the members it cannot read back (values with no typed form: {}).
QString storedPreset(const Zeleffect &e)
{
    QJsonObject o = QJsonDocument::fromJson(e.preset().toUtf8()).object();
    for (const QString &key : o.keys()) {
        // toObject() gives an empty object for anything that is not an object, so plain values are
        // dropped along with {}. From {"a":{"x":1},"b":{},"c":5} only "a" is left. Removing inside
        // the loop works because keys() returned a separate list.
        if (o.value(key).toObject().isEmpty())
            o.remove(key);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

QStringList MakerLooks::modules()
{
    QStringList ids;
    for (const ModuleEffect &m : kModules)
        ids << QLatin1String(m.id);
    return ids;
}

std::unique_ptr<Zeleffect> MakerLooks::createEffect(const QString &module)
{
    for (const ModuleEffect &m : kModules) {
        if (module == QLatin1String(m.id))
            return std::unique_ptr<Zeleffect>(m.make());
    }
    return nullptr;
}

QString MakerLooks::guidFor(const QString &module, const QString &name)
{
    // Module ids contain no slash, so two different pairs cannot form the same key. Renaming a
    // look gives it a new id.
    const QByteArray key = (module + QLatin1Char('/') + name).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(24));
}

QString MakerLooks::quotedTags(const QStringList &tags)
{
    QString text;
    for (const QString &t : tags)
        text += QLatin1Char('\'') + t + QLatin1Char('\'');
    return text;
}

bool MakerLooks::parse(const QString &text, QString *error)
{
    // Matches lines such as "[hsl] Warm sky"; the space after the bracket is required, and the
    // name may contain spaces.
    static const QRegularExpression header(QStringLiteral("^\\[([a-z]+)\\]\\s+(\\S.*)$"));
    // The value needs at least one character, so an empty string has to be written as "".
    static const QRegularExpression keyValue(QStringLiteral("^([A-Za-z0-9_.]+)\\s*=\\s*(.+)$"));
    m_looks.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the looks read so far, so a failed parse leaves none behind.
    auto fail = [&](int n, const QString &why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(n).arg(why);
        m_looks.clear();
        return false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of Windows line ends. A # starts a comment
        // only at the beginning of a line; after a value it counts as part of it.
        const QString line = lines[i].trimmed();
        const int n = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QRegularExpressionMatch m = header.match(line);
        if (m.hasMatch()) {
            Look look;
            look.module = m.captured(1);
            look.name = m.captured(2).trimmed();
            look.line = n;
            // The effect is made only to test the id and is deleted at once.
            if (!createEffect(look.module))
                return fail(n, QStringLiteral("module without an effect: ") + look.module);
            m_looks.append(look);
            continue;
        }
        if (m_looks.isEmpty())
            return fail(n, QStringLiteral("value before the first look"));
        Look &look = m_looks.last();
        // Tested before the key pattern, which a line without "=" would fail. Several tags lines
        // for one look add up.
        if (line.startsWith(QLatin1String("tags:"))) {
            for (const QString &t : line.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts))
                look.tags << t.trimmed();
            continue;
        }
        m = keyValue.match(line);
        if (!m.hasMatch())
            return fail(n, QStringLiteral("not a key = value line"));
        const QString raw = m.captured(2).trimmed();
        QVariant value;
        // The length test keeps a single quote mark from counting as both opening and closing.
        // Quotes are also the way to give true or 12 as text.
        if (raw.size() >= 2 && raw.startsWith(QLatin1Char('"')) && raw.endsWith(QLatin1Char('"'))) {
            value = raw.mid(1, raw.size() - 2);
        } else if (raw == QLatin1String("true") || raw == QLatin1String("false")) {
            value = raw == QLatin1String("true");
        } else {
            bool ok = false;
            const double d = raw.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                return fail(n, QStringLiteral("not a number: ") + raw);
            value = d;
        }
        // A key given twice in one look keeps the later value.
        look.values.insert(m.captured(1), value);
    }
    return true;
}

QVector<MakerLooks::Row> MakerLooks::rows(QString *error) const
{
    QVector<Row> out;
    auto baseRow = [](const QString &module, const QString &name) {
        Row r;
        r.guid = guidFor(module, name);
        r.module = module;
        r.name = name;
        r.preview = QStringLiteral("fill");
        r.createdat = QLatin1String(kCreatedAt);
        r.createdby = QStringLiteral("Korvane Labs");
        return r;
    };
    // Default rows keep priority 0 and have no tags; looks count from 1.
    for (const QString &module : modules()) {
        std::unique_ptr<Zeleffect> e = createEffect(module);
        Row r = baseRow(module, QStringLiteral("Default"));
        r.params = storedPreset(*e);
        r.desc = QStringLiteral("The module's own defaults");
        out.append(r);
    }
    QHash<QString, int> perModule;
    for (const Look &look : m_looks) {
        std::unique_ptr<Zeleffect> e = createEffect(look.module);
        const QVariantMap defaults = e->defaultParams();
        // Starting from a copy of the defaults hands setParams() a complete set, with the look's
        // own keys replaced.
        QVariantMap params = defaults;
        for (auto it = look.values.cbegin(); it != look.values.cend(); ++it) {
            if (!defaults.contains(it.key())) {
                if (error)
                    *error = QStringLiteral("line %1: %2 has no key %3").arg(look.line).arg(look.module, it.key());
                // The default rows already built are dropped too, since the caller reads an empty
                // result as failure.
                return {};
            }
            bool ok = false;
            const QVariant v = typedValue(defaults.value(it.key()), it.value(), &ok);
            if (!ok) {
                if (error)
                    *error = QStringLiteral("line %1: wrong kind of value for %2").arg(look.line).arg(it.key());
                return {};
            }
            params.insert(it.key(), v);
        }
        e->setParams(params);
        Row r = baseRow(look.module, look.name);
        r.params = storedPreset(*e);
        r.tags = quotedTags(look.tags);
        // A missing entry starts at 0, so the first look of a module gets 1, the next 2, counted
        // separately for each module in file order.
        r.priority = ++perModule[look.module];
        out.append(r);
    }
    return out;
}
