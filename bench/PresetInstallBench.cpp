// First-start install copy of the maker's presets into an empty user store. Ours: DatabaseManager
// (find the store, attach, delete, insert, commit, store the version); reference: the sqlite3
// command-line tool running the same ATTACH and INSERT ... SELECT on the same files.
#include "BenchCompare.h"
#include "DatabaseManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <spawn.h>
#include <string>
#include <sys/wait.h>

// Both timed paths begin from the same state: a store file with an empty korvanepresets table,
// copied into place while the timer is paused. main builds that template once in a temporary
// folder and fills the folder globals, from which the benchmark functions take their paths. Ours
// works inside this process, while Sqlite3Cli spawns a process per iteration, so its time includes
// process start and exit. A failed reset, sync or tool run ends the benchmark with an error
// instead of a time.
extern char **environ;

namespace {

QTemporaryDir *g_dir = nullptr;
QString g_installFolder, g_userFolder, g_emptyStore;

QString store() { return g_userFolder + "/" + DatabaseManager::databaseFileName(); }

// A store as the local store creates it, before any preset is in it.
bool makeEmptyStore(const QString &path)
{
    bool ok = false;
    {
        // The inner block destroys db and q before removeDatabase below, because Qt requires that
        // no query or handle uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // INSERT ... SELECT * matches columns by position, so the number and order of these
            // fifteen columns have to fit the presets table of the install database.
            ok = q.exec("CREATE TABLE korvanepresets (guid TEXT UNIQUE NOT NULL, params TEXT NOT NULL, resources TEXT, "
                        "module TEXT, version INTEGER, name TEXT, desc TEXT, preview TEXT, iomode INTEGER, share INTEGER, "
                        "createdat TEXT, createdby TEXT, tags TEXT, inpack TEXT, priority INTERGER, PRIMARY KEY(guid))");
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// QFile::copy refuses to overwrite, so the old store goes first. The result of remove is not
// needed: on the first run there is no file, and one that stays behind makes the copy fail.
bool resetStore()
{
    QFile::remove(store());
    return QFile::copy(g_emptyStore, store());
}

void Ours(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A version kept by the previous iteration must not carry over into this one; sync writes
        // the removal out.
        QSettings().remove(QStringLiteral("DB_VERSION"));
        QSettings().sync();
        const bool ready = resetStore();
        state.ResumeTiming();
        DatabaseManager m;
        m.setInstallFolder(g_installFolder);
        m.setUserFolder(g_userFolder);
        if (!ready || !m.sync()) {
            state.SkipWithError("install copy failed");
            break;
        }
    }
}

void Sqlite3Cli(benchmark::State &state)
{
    const std::string install = (g_installFolder + "/" + DatabaseManager::databaseFileName()).toStdString();
    std::string sql = "ATTACH DATABASE '" + install + "' AS installDB; BEGIN; DELETE FROM korvanepresets; "
                      "INSERT OR REPLACE INTO korvanepresets SELECT * FROM installDB.presets; COMMIT;";
    // argv points into these strings, so they are declared outside the loop and stay unchanged
    // through it.
    std::string target = store().toStdString();
    std::string exe = "/usr/bin/sqlite3";
    char *argv[] = {&exe[0], &target[0], &sql[0], nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = resetStore();
        state.ResumeTiming();
        pid_t pid = 0;
        int status = -1;
        // The chain stops at the first failure, so waitpid runs only with a pid that was really
        // spawned.
        if (!ready || posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
    }
}

BENCHMARK(Ours)->Name("preset_install_ours")->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true)->UseRealTime();
// Real time is needed here because the work happens in a child, whose CPU time is not counted for
// this process.
BENCHMARK(Sqlite3Cli)->Name("preset_install_sqlite3")->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane Labs"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Auralo"));
    // Redirected before a QSettings exists, so removing DB_VERSION touches a file in the temporary
    // folder and not the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    QCoreApplication app(argc, argv);
    g_installFolder = QStringLiteral(KV_MAKER_PRESETS_DIR);
    g_userFolder = dir.filePath("user/QML/OfflineStorage/Databases");
    g_emptyStore = dir.filePath("empty.sqlite");
    if (!QDir().mkpath(g_userFolder) || !makeEmptyStore(g_emptyStore)) {
        std::fprintf(stderr, "cannot prepare the store\n");
        return 1;
    }
    return kvbench::runAndCompare(argc, argv, {{"preset-install", "preset_install_ours", "sqlite3-cli",
                                                "preset_install_sqlite3", 1, "ms"}});
}
