/*
 * Replaces the rows of the user's preset table with the shipped ones when the version kept in the
 * settings is lower than the shipped version. Setting the install folder decides whether a copy is
 * due; sync then checks that both database files exist, runs the copy in one transaction and
 * records the new version only after the commit. The user's file is created elsewhere, so sync may
 * come too early and can be called again.
 */
#include "DatabaseManager.h"
#include "KvLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

// A named connection of its own keeps this work apart from the program's default database
// connection.
const char *kConnection = "kvMakerPresetInstall";
const char *kVersionKey = "DB_VERSION";

QString storedVersion()
{
    QSettings settings(QStringLiteral("Korvane Labs"), QStringLiteral("Korvane Auralo"));
    // Without a stored value the version is 1.0.0, which is below presetVersion(), so a first run
    // needs the copy.
    return settings.value(QLatin1String(kVersionKey), QStringLiteral("1.0.0")).toString();
}

void storeVersion(const QString &version)
{
    QSettings settings(QStringLiteral("Korvane Labs"), QStringLiteral("Korvane Auralo"));
    settings.setValue(QLatin1String(kVersionKey), version);
    settings.sync();
}

} // namespace

DatabaseManager::DatabaseManager(QObject *parent) : QObject(parent)
{
    setInstallFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/AppData/Databases"));
}

DatabaseManager::~DatabaseManager()
{
    if (QSqlDatabase::contains(QLatin1String(kConnection)))
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

QString DatabaseManager::presetVersion()
{
    return QStringLiteral("1.0.1");
}

// QtQuick.LocalStorage names its files by the MD5 of the database name, so the hashed text must
// equal the name the store is opened with. The shipped file is looked for under the same name.
QString DatabaseManager::databaseFileName()
{
    return QString::fromLatin1(QCryptographicHash::hash("Korvanelabs", QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".sqlite");
}

// Compares part by part and stops at the first difference; a pair that is not numeric on both
// sides is compared as text. "1.0" against "1.0.1" finds no difference in two parts, and 2 < 3
// makes the first the lesser.
bool DatabaseManager::versionLess(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMin(pa.size(), pb.size()); ++i) {
        bool oka = false, okb = false;
        const qlonglong na = pa[i].toLongLong(&oka);
        const qlonglong nb = pb[i].toLongLong(&okb);
        if (oka && okb) {
            if (na != nb)
                return na < nb;
        } else if (pa[i] != pb[i]) {
            return pa[i] < pb[i];
        }
    }
    return pa.size() < pb.size();
}

void DatabaseManager::setInstallFolder(const QString &folder)
{
    // Cleared first, so that a folder that does not exist leaves no path and no copy due.
    m_copyNeeded = false;
    m_installPath.clear();
    if (!QFileInfo(folder).isDir())
        return;
    m_installPath = QDir::toNativeSeparators(folder + QLatin1Char('/') + databaseFileName());
    m_copyNeeded = versionLess(storedVersion(), presetVersion());
}

void DatabaseManager::setUserFolder(const QString &folder)
{
    m_userFolder = folder;
    // Forgets the file found in the previous folder, which findUserDatabase would otherwise keep
    // returning.
    m_userDbFound = false;
}

QString DatabaseManager::userPath() const
{
    if (!m_userFolder.isEmpty())
        return m_userFolder;
    // Where QtQuick.LocalStorage keeps its databases for this engine.
    if (QQmlEngine *engine = qmlEngine(this))
        return engine->offlineStoragePath() + QStringLiteral("/Databases");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/QML/OfflineStorage/Databases");
}

QString DatabaseManager::storePath() const
{
    return QDir::toNativeSeparators(userPath() + QLatin1Char('/') + databaseFileName());
}

bool DatabaseManager::findUserDatabase()
{
    // Only success is remembered; a store that is missing now is looked for again at the next
    // call.
    if (m_userDbFound)
        return true;
    const QString folder = userPath();
    const QString file = QDir::toNativeSeparators(folder + QLatin1Char('/') + databaseFileName());
    if (!QFileInfo(folder).isDir() || !QFileInfo(file).isFile())
        return false;
    m_userPath = file;
    m_userDbFound = true;
    return true;
}

bool DatabaseManager::copy(QString *why)
{
    // Passing false keeps database() from opening the connection before its file name is set.
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kConnection))
                          ? QSqlDatabase::database(QLatin1String(kConnection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setDatabaseName(m_userPath);
    if (!db.isOpen() && !db.open()) {
        *why = QStringLiteral("cannot open the preset store: ") + db.lastError().text();
        return false;
    }
    bool ok = false;
    {
        // The query lives in its own block so that it is gone before the connection is closed.
        QSqlQuery q(db);
        // The path is bound, never spliced into the statement.
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS installDB"));
        q.addBindValue(m_installPath);
        if (!q.exec()) {
            *why = QStringLiteral("cannot attach the shipped presets: ") + q.lastError().text();
        } else if (!db.driver()->hasFeature(QSqlDriver::Transactions) || !db.transaction()) {
            *why = QStringLiteral("no transaction: ") + db.lastError().text();
        } else {
            // Deleting and inserting share one transaction, so a failed insert brings the old rows
            // back. SELECT * goes by position: both tables need the same columns in the same
            // order.
            ok = q.exec(QStringLiteral("DELETE FROM korvanepresets")) &&
                 q.exec(QStringLiteral("INSERT OR REPLACE INTO korvanepresets SELECT * FROM installDB.presets"));
            if (ok) {
                // Releases the statement, since one still active can make the commit fail.
                q.finish();
                ok = db.commit();
                if (!ok)
                    *why = QStringLiteral("commit failed: ") + db.lastError().text();
            } else {
                *why = QStringLiteral("copy failed: ") + q.lastError().text();
                q.finish();
                db.rollback();
            }
            // Comes after the commit or rollback, because SQLite refuses to detach a database
            // still in use by a transaction.
            q.exec(QStringLiteral("DETACH DATABASE installDB"));
        }
    }
    db.close();
    return ok;
}

bool DatabaseManager::sync()
{
    bool done = false;
    if (m_copyNeeded && !m_installPath.isEmpty()) {
        QString why;
        if (!QFileInfo(m_installPath).isFile())
            why = QStringLiteral("no shipped presets at ") + m_installPath;
        else if (!findUserDatabase())
            why = QStringLiteral("no preset store yet");
        else
            done = copy(&why);
        // After a failure neither the stored version nor m_copyNeeded changes, so the next sync
        // tries again.
        if (done) {
            storeVersion(presetVersion());
            m_copyNeeded = false;
        } else {
            qCWarning(lcApp).noquote() << "DatabaseManager: maker presets not installed:" << why;
        }
    }
    emit syncDone();
    return done;
}
