// A first user sync against the fake cloud server on 127.0.0.1: 100 records down, 100 local
// presets up. Ours: TBackend's user-preset pass from syncLocalDB() until syncDone and the last
// create answered. Reference: the same 101 requests (one query, 100 creates) sent by a plain
// QNetworkAccessManager to the same server.
#include "BenchCompare.h"
#include "EnginioClient.h"
#include "QmlTypes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The seeded user and each seeded record carry this id, so the records count as that user's own.
const char kUserId[] = "6b2c3d4e5f60718293a4b5c6";
// Goes into the settings as the maker account and into the raw query's id list. No seeded record
// carries it, so all of the query's results belong to kUserId.
const char kMakerId[] = "5a1b2c3d4e5f60718293a4b5";
// Sets both directions at once: the records seeded on the server, the local presets added, and the
// create replies each benchmark waits for.
const int kCount = 100;

QProcess *g_fake = nullptr;
// Set in main before the benchmarks run. The pointers beside it borrow objects that main owns, so
// they hold only until runAndCompare returns.
QString g_base;
QNetworkAccessManager *g_net = nullptr;
QQmlEngine *g_engine = nullptr;
QObject *g_root = nullptr;

// Runs the event loop on the calling thread, so replies and QML handlers are served while it
// waits. The condition is tested before the clock: one that already holds returns true at once,
// and false means ms ran out.
bool spin(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Blocks until the reply has finished or spin gives up. Status codes are not looked at: a body
// that is no JSON object gives an empty object, so callers that care must check the content.
QJsonObject post(const QString &path, const QJsonObject &body, const QByteArray &session = QByteArray())
{
    QNetworkRequest request(QUrl(g_base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!session.isEmpty())
        request.setRawHeader("Enginio-Session", session);
    QNetworkReply *reply = g_net->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    spin([reply] { return reply->isFinished(); });
    const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return out;
}

// The params value is a string that holds JSON text, not a nested object. RawHttp builds its
// creates from the same record, which keeps their size close to the seeded ones.
QJsonObject presetRecord(int i)
{
    return {{"objectType", "objects.presets"}, {"name", QStringLiteral("cloud %1").arg(i)}, {"desc", "d"},
            {"module", "RoraVuv"}, {"params", "{\"strength\":50}"}, {"version", 1}, {"share", true},
            {"lastUpdateAt", "2026-01-01T10:00:00.000Z"}, {"creatorId", kUserId}};
}

// The reset comes before the seeding, because RawHttp expects exactly kCount records and leftovers
// of an earlier iteration would raise that number.
void seedUsers()
{
    post("/control/reset", {});
    post("/control/seed", {{"users", QJsonArray{QJsonObject{{"username", "bench-user"}, {"password", "benchpw"},
                                                            {"id", kUserId}, {"groups", QJsonArray{"rodaridovudi"}}}}},
                           {"groups", QJsonArray{QJsonObject{{"name", "rodaridovudi"}}}}});
}

// Kept apart from seedUsers so that Ours can log in while the server still has no records. All of
// them go up in one request.
void seedRecords()
{
    QJsonArray objects;
    for (int i = 0; i < kCount; ++i)
        objects.append(presetRecord(i));
    post("/control/seed", {{"objects", objects}});
}

// The C++ side drives this item by method name and reads its properties. syncs only grows, so a
// caller notes it before an action and waits for a larger value; lastOk holds the outcome of the
// latest sync. addLocal gives each preset its own name and strength, from 0 to n - 1.
const char kHarness[] = R"(
import QtQuick 2.3
import "qrc:/"
Item {
    property alias backend: tBackend
    property int syncs: 0
    property bool lastOk: false
    TLocalStorage { id: tLS }
    Item {
        id: tCloudLogin
        function loginDlg(b) {}
        function setLoginMsg(m) {}
        function setLoginUser(u) {}
        function setLoginPassword(p) {}
    }
    TBackend { id: tBackend; onSyncDone: { syncs += 1; lastOk = bSuccess } }
    function clearLocal() {
        tLS.getDatabase().transaction(function(tx) { tx.executeSql("DELETE FROM presets"); tx.executeSql("DELETE FROM dpresets") })
    }
    function addLocal(n) {
        for (var i = 0; i < n; ++i)
            tLS.addPreset("{\"strength\":" + i + "}", "resources", "RoraVuv", 1, "local " + i, "d", "preview", 0, 1, "", 0)
    }
    function loginUser() {
        tBackend.logout()
        tBackend.userNameInEnginio = "bench-user"
        tBackend.password = "benchpw"
        tBackend.loginAuto()
    }
}
)";

void Ours(benchmark::State &state)
{
    // The client and its network manager are reached as child objects of the backend, so the
    // replies can be watched without any hook in the backend itself.
    auto *backend = g_root->property("backend").value<QObject *>();
    auto *client = backend->findChild<EnginioClient *>();
    auto *net = client ? client->findChild<QNetworkAccessManager *>() : nullptr;
    if (!net) {
        state.SkipWithError("no client");
        return;
    }
    // Counts finished replies, and finished is emitted for failed ones too. The success of the
    // pass is therefore read from lastOk.
    int creates = 0;
    QObject::connect(net, &QNetworkAccessManager::finished, g_root, [&creates](QNetworkReply *r) {
        if (r->url().path().endsWith(QLatin1String("/objects/create")))
            ++creates;
    });
    for (auto _ : state) {
        state.PauseTiming();
        seedUsers();
        QMetaObject::invokeMethod(g_root, "clearLocal");
        // Read before the login starts, so a sync that ends quickly is still seen as a rise.
        int before = g_root->property("syncs").toInt();
        QMetaObject::invokeMethod(g_root, "loginUser");
        // The login's own sync finds nothing to do.
        if (!spin([&] { return g_root->property("syncs").toInt() > before; })) {
            state.SkipWithError("login failed");
            break;
        }
        // Records and local presets are added only after the login's sync; added earlier, they
        // would be transferred outside the timed part.
        seedRecords();
        QMetaObject::invokeMethod(g_root, "addLocal", Q_ARG(QVariant, QVariant(kCount)));
        // Noted again because the login's sync raised the counter: if it went from 0 to 1, the
        // timed wait has to see 2.
        before = g_root->property("syncs").toInt();
        creates = 0;
        state.ResumeTiming();
        QMetaObject::invokeMethod(backend, "syncLocalDB");
        // Both conditions are needed, since syncDone may arrive while creates are still waiting
        // for their replies.
        const bool ok = spin([&] { return g_root->property("syncs").toInt() > before && creates >= kCount; });
        state.PauseTiming();
        if (!ok || !g_root->property("lastOk").toBool()) {
            state.SkipWithError("sync did not finish");
            break;
        }
        // The timer has to run again at the end of the body, because the next iteration begins by
        // pausing it.
        state.ResumeTiming();
    }
}

void RawHttp(benchmark::State &state)
{
    // The limit of 1000 is well above kCount, so one query returns all records.
    QJsonObject query{{"objectType", "objects.presets"},
                      {"query", QJsonObject{{"creator.id", QJsonObject{{"$in", QJsonArray{kMakerId, kUserId}}}}}},
                      {"limit", 1000}};
    for (auto _ : state) {
        state.PauseTiming();
        seedUsers();
        // The login is left out of the time, as it is in Ours.
        const QByteArray session =
            post("/v1/auth/login", {{"username", "bench-user"}, {"password", "benchpw"}}).value("token").toString().toUtf8();
        seedRecords();
        state.ResumeTiming();
        // Waits for the query's answer before the first create is sent; the creates then go out
        // without waiting for one another.
        const QJsonObject found = post("/v1/objects/query", query, session);
        int answered = 0;
        for (int i = 0; i < kCount; ++i) {
            QJsonObject o = presetRecord(i);
            o.remove("creatorId");
            // Padded to 24 digits: i = 7 gives "korvane", 23 zeros and a 7, so each record has a
            // guid of its own.
            o.insert("guid", QStringLiteral("korvane%1").arg(i, 24, 10, QLatin1Char('0')));
            QNetworkRequest request(QUrl(g_base + "/v1/objects/create"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            request.setRawHeader("Enginio-Session", session);
            QNetworkReply *r = g_net->post(request, QJsonDocument(o).toJson(QJsonDocument::Compact));
            // The reply is released with deleteLater because it must not be deleted inside its own
            // finished handler.
            QObject::connect(r, &QNetworkReply::finished, r, [&answered, r] { ++answered; r->deleteLater(); });
        }
        const bool ok = spin([&] { return answered >= kCount; });
        if (!ok || found.value("results").toArray().size() != kCount) {
            state.SkipWithError("raw requests failed");
            break;
        }
    }
}

// Real time is used because most of the work is waiting for another process, which CPU time would
// miss. Three repetitions of three iterations make nine syncs.
BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(RawHttp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The environment is set before the application object exists, so Qt and the backend see the
    // temporary home from the start.
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kv-no-bus");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qml.debug=false;js.debug=false;default.debug=false");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Korvane Labs");
    QCoreApplication::setApplicationName("Korvane Auralo Bench");
    // Has to come before the first QSettings object, as setPath does not affect existing ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/settings");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type >= QtWarningMsg && !msg.startsWith(QLatin1String("CredentialStore::")))
            fprintf(stderr, "%s\n", qPrintable(msg));
    });

    QProcess fake;
    fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fake.start(QStringLiteral(KV_PYTHON), {QStringLiteral(KV_FAKE_CLOUD)});
    fake.waitForStarted();
    // Ends when a whole line is there, or when the server exits or stays silent for 20 seconds;
    // the prefix check below then catches the missing line.
    while (!fake.canReadLine() && fake.waitForReadyRead(20000)) {
    }
    const QByteArray line = fake.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        fprintf(stderr, "the fake cloud server did not start\n");
        return 1;
    }
    g_fake = &fake;
    g_base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5));
    QNetworkAccessManager net;
    g_net = &net;

    QSettings settings;
    settings.setValue("cloud/enabled", true);
    settings.setValue("cloud/storeUrl", g_base);
    settings.setValue("cloud/accountServiceUrl", g_base);
    settings.setValue("cloud/makerAccountId", kMakerId);
    settings.setValue("cloud/backendId", "0123456789abcdef01234567");
    // Written out before the QML root is created, so the backend finds the fake server's address
    // when it starts.
    settings.sync();

    kvRegisterQmlTypes();
    QQmlEngine engine;
    g_engine = &engine;
    QQmlComponent component(&engine);
    // The qrc:/ address makes relative names in the harness resolve among the program's resources.
    component.setData(kHarness, QUrl(QStringLiteral("qrc:/CloudSyncBench.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    g_root = root.get();

    // "Ours" and "RawHttp" must match the names of the registered benchmark functions.
    const int rc = kvbench::runAndCompare(argc, argv, {{"cloud-sync-100", "Ours", "raw-http", "RawHttp", 1, "ms"}});
    // The QML objects go first, while the engine and the server they use still exist.
    root.reset();
    // Closes the server's input and gives it five seconds to end; QProcess kills it on destruction
    // if it is still running.
    fake.closeWriteChannel();
    fake.waitForFinished(5000);
    return rc;
}
