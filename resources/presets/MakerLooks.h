#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <memory>

class Zeleffect;

// The maker's presets: a default row per module with an effect, and the looks of the looks file.
class MakerLooks
{
public:
    struct Look {
        QString module;    // registry id, e.g. "roravuv"
        QString name;      // display name ("Default" for a module's default row)
        QStringList tags;  // category words, unquoted
        QVariantMap values; // keys that differ from the effect's defaults
        int line = 0;       // where the look starts in its file
    };

    // A row of the shipped "presets" table, in the store's column order.
    struct Row {
        QString guid, params, resources, module;
        int version = 101;
        QString name, desc, preview;
        int iomode = 0, share = 1;
        QString createdat, createdby, tags, inpack;
        int priority = 0;
    };

    // Registry ids of the modules whose effect the program has, in registry order.
    static QStringList modules();
    // A new effect object of a module, or null for an id without one.
    static std::unique_ptr<Zeleffect> createEffect(const QString &module);

    // Reads a looks file; false with a message naming the line on any fault.
    bool parse(const QString &text, QString *error);
    const QVector<Look> &looks() const { return m_looks; }

    // Default rows first (one per module), then the looks in file order. Values take the type of
    // the effect's default (numbers that are not whole become doubles); unknown keys are an error.
    QVector<Row> rows(QString *error) const;

    // Fixed id of a look: 24 lowercase hex digits of the MD5 of "module/name".
    static QString guidFor(const QString &module, const QString &name);
    // 'A''B' form of a tag list.
    static QString quotedTags(const QStringList &tags);

private:
    QVector<Look> m_looks;
};
