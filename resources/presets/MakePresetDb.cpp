// Writes the maker's presets database shipped with the program:
//   kv_presetdb LOOKS_FILE OUTPUT.sqlite
// Table "presets" in the local store's column order; fixed ids and dates, so two runs give the
// same file.
#include "MakerLooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Gives the message and the exit code in one step, so main can leave with "return fail(...)";
// usage errors also end with 1.
int fail(const QString &why)
{
    std::fprintf(stderr, "kv_presetdb: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's SQL drivers are plugins, and loading them needs an application object.
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: kv_presetdb LOOKS_FILE OUTPUT.sqlite"));
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + in.fileName());
    MakerLooks looks;
    QString error;
    if (!looks.parse(QString::fromUtf8(in.readAll()), &error))
        return fail(error);
    const QVector<MakerLooks::Row> rows = looks.rows(&error);
    // A successful rows() holds at least the default rows, so an empty result can only mean an
    // error.
    if (rows.isEmpty())
        return fail(error);
    // Ids are made from module and name, so a repeated id means a repeated name. A look called
    // "Default" is caught too, as it clashes with its module's default row.
    QSet<QString> ids;
    for (const MakerLooks::Row &r : rows) {
        if (ids.contains(r.guid))
            return fail(QStringLiteral("two looks named %1 in %2").arg(r.name, r.module));
        ids.insert(r.guid);
    }

    const QString out = QString::fromLocal8Bit(argv[2]);
    // The database is built under a temporary name beside the target, so a failed build leaves an
    // existing output alone. A leftover from an earlier run must go first, or CREATE TABLE would
    // fail.
    const QString tmp = out + QStringLiteral(".tmp");
    QFile::remove(tmp);
    bool ok = true;
    {
        // The braces end the life of db and q before removeDatabase, which requires that nothing
        // still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("presetdb"));
        db.setDatabaseName(tmp);
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("CREATE TABLE presets(guid TEXT UNIQUE NOT NULL, params TEXT NOT NULL, "
                                   "resources TEXT, module TEXT, version INTEGER, name TEXT, desc TEXT, "
                                   "preview TEXT, iomode INTEGER, share INTEGER, createdat TEXT, "
                                   "createdby TEXT, tags TEXT, inpack TEXT, priority INTERGER, "
                                   "PRIMARY KEY(guid))"));
        ok = ok && db.transaction();
        ok = ok && q.prepare(QStringLiteral("INSERT INTO presets VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (const MakerLooks::Row &r : rows) {
            if (!ok)
                break;
            // Values are bound by position, so this order has to follow the columns of CREATE
            // TABLE exactly.
            const QVariantList values = {r.guid, r.params,    r.resources, r.module,    r.version,
                                         r.name, r.desc,      r.preview,   r.iomode,    r.share,
                                         r.createdat, r.createdby, r.tags, r.inpack, r.priority};
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            ok = q.exec();
        }
        ok = ok && db.commit();
        // The error texts are taken before the query is finished and the database closed.
        if (!ok)
            error = q.lastError().text() + QLatin1Char(' ') + db.lastError().text();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("presetdb"));
    if (!ok) {
        QFile::remove(tmp);
        return fail(error);
    }
    // QFile::rename does not overwrite, so the old file is removed first, and only once the new
    // one is complete.
    QFile::remove(out);
    if (!QFile::rename(tmp, out))
        return fail(QStringLiteral("cannot write ") + out);
    std::printf("kv_presetdb: %d presets in %s\n", int(rows.size()), qPrintable(out));
    return 0;
}
