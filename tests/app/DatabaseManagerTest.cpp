// Install copy of the maker's presets into the user's store, on real SQLite files.
#include "DatabaseManager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shared by the presets and korvanepresets tables. presetRow inserts its 15 values by position, so
// a column added, removed or moved here needs the same change there.
const char *kPresetColumns = "guid TEXT UNIQUE NOT NULL, params TEXT NOT NULL, resources TEXT, module TEXT, "
                             "version INTEGER, name TEXT, desc TEXT, preview TEXT, iomode INTEGER, share INTEGER, "
                             "createdat TEXT, createdby TEXT, tags TEXT, inpack TEXT, priority INTERGER, "
                             "PRIMARY KEY(guid)";

// Runs statements on a database file through its own connection.
bool run(const QString &file, const QStringList &statements)
{
    bool ok = true;
    {
        // The inner block destroys the query and the connection object before removeDatabase,
        // which must not be called while either is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString &s : statements) {
            // After a failed open or statement the remaining ones are skipped, and the caller gets
            // false.
            if (ok && !q.exec(s)) {
                ADD_FAILURE() << qPrintable(s) << ": " << qPrintable(q.lastError().text());
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// Returns one "guid|name|module" string per row. A missing file gives an empty list and a failed
// query gives "<no table>", so tests can tell the two apart. The file is looked for first because
// opening it with SQLite would create it, which would spoil the check that sync makes no user
// store.
QStringList rows(const QString &file, const QString &table)
{
    QStringList out;
    if (!QFile::exists(file))
        return out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // A table name cannot be a bound value, so it is put into the text. The ordering by
            // guid lets tests compare whole lists.
            if (q.exec(QStringLiteral("SELECT guid, name, module FROM %1 ORDER BY guid").arg(table))) {
                while (q.next())
                    out << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
            } else {
                out << QStringLiteral("<no table>");
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return out;
}

// Builds an INSERT for the presets table; makeUserStore swaps the table name to reuse it. The
// tripled quotes store the tag with its own apostrophes, as 'Featured'. Neither argument is
// escaped, so names must not contain an apostrophe.
QString presetRow(const QString &guid, const QString &name)
{
    return QStringLiteral("INSERT INTO presets VALUES ('%1','{}','','roravuv',101,'%2','','fill',0,1,'t','x',"
                          "'''Featured''',NULL,1)")
        .arg(guid, name);
}

// Gives each test its own temporary folder with an install side and a user side. Tests build the
// two database files, call syncOnce to act as one program start, and then read the tables and the
// stored version back.
class InstallCopy : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sends the user's settings into the temporary folder, so DB_VERSION starts out unset and
        // the real settings are neither read nor changed. It has to come before the first
        // QSettings object is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        // The space and the apostrophe are deliberate: pasted into an SQL string, this path would
        // end the literal early.
        installFolder = dir.filePath("App Data's/Databases");
        userFolder = dir.filePath("user/QML/OfflineStorage/Databases");
        // Only the folders are made here, because several tests depend on one of the database
        // files being absent.
        QDir().mkpath(installFolder);
        QDir().mkpath(userFolder);
        installFile = installFolder + '/' + DatabaseManager::databaseFileName();
        userFile = userFolder + '/' + DatabaseManager::databaseFileName();
    }

    // Each name becomes a row with the guid "maker-" plus the name, so "A" is read back as
    // "maker-A|A|roravuv".
    void makeInstall(const QStringList &names)
    {
        QStringList s{QStringLiteral("CREATE TABLE presets(%1)").arg(kPresetColumns)};
        for (const QString &n : names)
            s << presetRow("maker-" + n, n);
        ASSERT_TRUE(run(installFile, s));
    }

    // The user's store as the local store creates it, with one user preset and one old maker row.
    void makeUserStore()
    {
        ASSERT_TRUE(run(userFile, {QStringLiteral("CREATE TABLE presets(%1)").arg(kPresetColumns),
                                   QStringLiteral("CREATE TABLE users(storeusername TEXT UNIQUE NOT NULL, "
                                                  "PRIMARY KEY(storeusername))"),
                                   QStringLiteral("CREATE TABLE dpresets(guid TEXT UNIQUE NOT NULL, PRIMARY KEY(guid))"),
                                   QStringLiteral("CREATE TABLE korvanepresets(%1)").arg(kPresetColumns),
                                   presetRow("korvane0000000100000002000000003", "Mine"),
                                   presetRow("maker-old", "Old").replace("INTO presets", "INTO korvanepresets")}));
    }

    // A new manager is made for each call, as at a program start, so only the files and settings
    // carry over between calls. The spy is connected before sync so that it catches a signal sent
    // during the call, and its count covers this call alone.
    bool syncOnce(int *emitted = nullptr)
    {
        DatabaseManager m;
        m.setInstallFolder(installFolder);
        m.setUserFolder(userFolder);
        QSignalSpy done(&m, &DatabaseManager::syncDone);
        const bool copied = m.sync();
        if (emitted)
            *emitted = done.count();
        return copied;
    }

    // Returns "none" while no version has been stored, which is how the tests recognise that no
    // copy has succeeded yet.
    QString storedVersion()
    {
        QSettings s(QStringLiteral("Korvane Labs"), QStringLiteral("Korvane Auralo"));
        return s.value("DB_VERSION", "none").toString();
    }

    QTemporaryDir dir;
    QString installFolder, userFolder, installFile, userFile;
};

} // namespace

TEST(DatabaseManagerNames, FileNameAndVersions)
{
    EXPECT_EQ(DatabaseManager::databaseFileName(), "06b4f8ca3eb69617dae21330baa8175b.sqlite");
    struct Case {
        const char *a, *b;
        // The parts compare as numbers: 1.0.9 is less than 1.0.10, although a text comparison
        // would say the opposite. Equal versions are not less, and 1.0 comes before 1.0.1.
        bool less;
    } cases[] = {{"1.0.0", "1.0.1", true},  {"1.0.1", "1.0.1", false}, {"1.0.9", "1.0.10", true},
                 {"1.0.10", "1.0.9", false}, {"1.0", "1.0.1", true},    {"1.1.0", "1.0.9", false}};
    for (const Case &c : cases)
        EXPECT_EQ(DatabaseManager::versionLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST_F(InstallCopy, FirstStartCopiesOnceAndLeavesUserPresets)
{
    makeInstall({"A", "B", "C"});
    makeUserStore();
    int emitted = 0;
    EXPECT_TRUE(syncOnce(&emitted));
    EXPECT_EQ(emitted, 1);
    // The row maker-old from makeUserStore is gone, so the copy replaces the maker's old rows and
    // does not merely add to them.
    EXPECT_EQ(rows(userFile, "korvanepresets"),
              QStringList({"maker-A|A|roravuv", "maker-B|B|roravuv", "maker-C|C|roravuv"}));
    EXPECT_EQ(rows(userFile, "presets"), QStringList({"korvane0000000100000002000000003|Mine|roravuv"}));
    EXPECT_EQ(storedVersion(), "1.0.1");
    // The path with an apostrophe was attached as a bound value; nothing was made beside it.
    EXPECT_EQ(QDir(installFolder).entryList(QDir::Files), QStringList({DatabaseManager::databaseFileName()}));

    // Same version again: nothing is copied, the signal still comes.
    ASSERT_TRUE(run(userFile, {"DELETE FROM korvanepresets WHERE guid='maker-B'"}));
    EXPECT_FALSE(syncOnce(&emitted));
    EXPECT_EQ(emitted, 1);
    // The deleted maker-B row stays missing, which proves that the second call left the table
    // alone.
    EXPECT_EQ(rows(userFile, "korvanepresets").size(), 2);
}

TEST_F(InstallCopy, NewerVersionAddsNewRowsAndKeepsUserRows)
{
    makeInstall({"A"});
    makeUserStore();
    ASSERT_TRUE(syncOnce());
    {
        // The block ends the settings object, which writes the older version out before the next
        // sync reads it.
        QSettings s(QStringLiteral("Korvane Labs"), QStringLiteral("Korvane Auralo"));
        s.setValue("DB_VERSION", "1.0.0"); // an older install's presets
    }
    ASSERT_TRUE(run(installFile, {presetRow("maker-N", "New")}));
    EXPECT_TRUE(syncOnce());
    EXPECT_EQ(rows(userFile, "korvanepresets"), QStringList({"maker-A|A|roravuv", "maker-N|New|roravuv"}));
    EXPECT_EQ(rows(userFile, "presets"), QStringList({"korvane0000000100000002000000003|Mine|roravuv"}));
}

TEST_F(InstallCopy, FailuresLeaveTheStoreAndTryAgainNextStart)
{
    struct Case {
        const char *what;
        // Takes the fixture as an argument because the lambdas capture nothing. An ASSERT inside
        // one leaves only that lambda, not the whole test.
        std::function<void(InstallCopy &)> prepare;
        // Whether the user's file should exist after sync; in the first case sync must not create
        // it.
        bool userStoreMade;
    };
    const Case cases[] = {
        {"no user store yet", [](InstallCopy &t) { t.makeInstall({"A"}); }, false},
        {"install file missing", [](InstallCopy &t) { t.makeUserStore(); }, true},
        {"install file not a database",
         [](InstallCopy &t) {
             t.makeUserStore();
             QFile f(t.installFile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // SQLite reads a file's header only on first use, so opening such a file can succeed
             // and the error appear at a later statement.
             f.write(QByteArray(4096, 'x'));
         },
         true},
        {"install file without presets table",
         [](InstallCopy &t) {
             t.makeUserStore();
             ASSERT_TRUE(run(t.installFile, {"CREATE TABLE other(x)"}));
         },
         true},
        {"store without the maker table",
         [](InstallCopy &t) {
             t.makeInstall({"A"});
             ASSERT_TRUE(run(t.userFile, {QStringLiteral("CREATE TABLE presets(%1)").arg(kPresetColumns)}));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test and not per case, so the files of the previous case
        // are removed here.
        QFile::remove(installFile);
        QFile::remove(userFile);
        c.prepare(*this);
        // The raw bytes are kept to show that sync does not alter the install file; a missing file
        // reads as empty.
        const QByteArray installBefore = [&] {
            QFile f(installFile);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QStringList before = rows(userFile, "korvanepresets");
        const QStringList userBefore = rows(userFile, "presets");
        int emitted = 0;
        EXPECT_FALSE(syncOnce(&emitted));
        EXPECT_EQ(emitted, 1);
        EXPECT_EQ(QFile::exists(userFile), c.userStoreMade);
        EXPECT_EQ(rows(userFile, "korvanepresets"), before);
        EXPECT_EQ(rows(userFile, "presets"), userBefore);
        // No version may be stored after a failure, since a stored one would make the next start
        // skip the copy.
        EXPECT_EQ(storedVersion(), "none");
        QFile f(installFile);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), installBefore);
    }
    // Once the store is there, the next start copies.
    QFile::remove(installFile);
    QFile::remove(userFile);
    makeInstall({"A"});
    makeUserStore();
    EXPECT_TRUE(syncOnce());
}
