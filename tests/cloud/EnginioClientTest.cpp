// The cloud store client against the stand-in store on 127.0.0.1.
#include "EnginioClient.h"
#include "EnginioOAuth2Authentication.h"
#include "EnginioReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry an object. It
// keeps growing until cleared, so a test clears it before it installs the handler.
QStringList g_messages;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

// The stand-in store in its own process; it ends when its input closes.
class FakeCloud
{
public:
    // Blocks until the store prints its first line, which must read "PORT " and a number: for
    // "PORT 5000", mid(5) skips the five leading characters and leaves 5000. If the process does
    // not start, stays silent for 60 seconds or prints something else, the port stays 0 and SetUp
    // stops the test. Error output is forwarded, so it shows up in the test's own output and does
    // not mix with the port line.
    FakeCloud()
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(KV_PYTHON, {KV_FAKE_CLOUD});
        if (m_proc.waitForReadyRead(60000)) {
            const QByteArray line = m_proc.readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = line.mid(5).toInt();
        }
    }
    // Closing the input asks the store to end by itself; it is killed only after 5 seconds. The
    // last wait collects a killed process, so that the QProcess is not destroyed while still
    // running.
    ~FakeCloud()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
        m_proc.waitForFinished(2000);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    int port() const { return m_port; }

    QJsonObject post(const QString &path, const QJsonObject &body = {})
    {
        return send(path, QJsonDocument(body).toJson(), true);
    }
    QJsonObject get(const QString &path) { return send(path, {}, false); }

private:
    // Control calls use a network manager of their own, so they share no session, header or
    // timeout with the client under test. The path must begin with a slash, as it is appended to
    // the bare address. A failed request or a body that is not a JSON object comes back as an
    // empty object, which callers notice only through missing values.
    QJsonObject send(const QString &path, const QByteArray &body, bool post)
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(url().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *r = post ? net.post(request, body) : net.get(request);
        // The spy can be attached after the request was started, because finished is delivered by
        // the event loop, which first runs inside wait.
        QSignalSpy done(r, &QNetworkReply::finished);
        done.wait(60000);
        const QJsonObject o = QJsonDocument::fromJson(r->readAll()).object();
        delete r;
        return o;
    }

    QProcess m_proc;
    int m_port = 0;
};

// A finished reply will not emit finished again, and a spy on it would sit out the whole time
// limit, hence the test of isFinished first. The reply is returned even when the time runs out, so
// callers still have to check its error type or data.
EnginioReply *waitFor(EnginioReply *reply, int ms = 60000)
{
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &EnginioReply::finished);
        done.wait(ms);
    }
    return reply;
}

// Missing or differently typed results give an empty array, so a failed query shows up as a wrong
// size.
QJsonArray results(EnginioReply *r)
{
    return r->jsonData().value("results").toArray();
}

// GoogleTest builds a new fixture for each test, so each one gets its own store process and
// nothing seeded or scripted carries over. Members are destroyed in reverse order: fake comes
// first so that the store outlives the client that talks to it.
class CloudClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // store.
        ASSERT_GT(fake.port(), 0);
        // The answer maps the seeded names to the ids the store gave them; the tests compare
        // against these ids.
        const QJsonObject seeded = fake.post("/control/seed",
                                             QJsonObject{{"groups", QJsonArray{QJsonObject{{"name", "rodaridovudi"}}}},
                                                         {"users", QJsonArray{QJsonObject{{"username", "ann"},
                                                                                          {"password", "s3cret pw"}}}}});
        annId = seeded.value("users").toObject().value("ann").toString();
        groupId = seeded.value("groups").toObject().value("rodaridovudi").toString();
        client.setServiceUrl(fake.url());
        client.setBackendId("0123456789abcdef01234567");
    }

    bool login(const QString &user = "ann", const QString &password = "s3cret pw")
    {
        auth.setUser(user);
        auth.setPassword(password);
        // Both spies exist before setIdentity starts the login, so no signal can be missed. The
        // wait watches only the success signal: a refused login returns false once the 60 seconds
        // are over, which is why tests of refusals wait for sessionAuthenticationError themselves.
        // The second condition accepts a success that was signalled inside setIdentity, before the
        // wait began.
        QSignalSpy ok(&client, &EnginioClient::sessionAuthenticated);
        QSignalSpy failed(&client, &EnginioClient::sessionAuthenticationError);
        client.setIdentity(&auth);
        return ok.wait(60000) || (failed.isEmpty() && ok.count() > 0);
    }

    FakeCloud fake;
    EnginioClient client;
    EnginioOAuth2Authentication auth;
    QString annId, groupId;
};

} // namespace

TEST_F(CloudClient, LoginReportsAuthenticatedBeforeTheSessionSignal)
{
    // Both handlers append to one list, and the session handler adds 100 to tell its entry apart.
    // Authenticated is 2, so the list must end with 2 and then 102: the state has changed before
    // sessionAuthenticated is emitted, and a slot reading it there sees the new value.
    QList<int> order;
    QObject::connect(&client, &EnginioClient::authenticationStateChanged, [&] { order << int(client.authenticationState()); });
    QObject::connect(&client, &EnginioClient::sessionAuthenticated, [&](EnginioReply *r) {
        order << 100 + int(client.authenticationState());
        EXPECT_EQ(r->jsonData().value("enginio_data").toObject().value("user").toObject().value("id").toString(), annId);
        EXPECT_TRUE(r->jsonData().value("enginio_data").toObject().value("usergroups").isArray());
        EXPECT_FALSE(r->jsonData().contains("token"));
    });
    ASSERT_TRUE(login());
    EXPECT_EQ(order, QList<int>({Enginio::Authenticating, Enginio::Authenticated, 100 + Enginio::Authenticated}));

    // Wrong password: a backend error with the store's status; the state says so.
    QSignalSpy refused(&client, &EnginioClient::sessionAuthenticationError);
    auth.setPassword("wrong");
    // Clearing the identity takes effect within the call, as the state is checked without running
    // the event loop. The next setIdentity then starts a fresh login with the changed password.
    client.setIdentity(nullptr);
    EXPECT_EQ(client.authenticationState(), Enginio::NotAuthenticated);
    client.setIdentity(&auth);
    ASSERT_TRUE(refused.wait(60000));
    auto *r = refused.first().at(0).value<EnginioReply *>();
    EXPECT_EQ(r->errorType(), Enginio::BackendError);
    EXPECT_EQ(r->backendStatus(), 401);
    EXPECT_EQ(client.authenticationState(), Enginio::AuthenticationFailure);
}

TEST_F(CloudClient, LoginAnswersWithoutUserAreRefusedAndMissingGroupsAreEmpty)
{
    // Status 200 alone does not make a login: this answer has a token but no user, so it must end
    // in sessionAuthenticationError. The second scripted answer has a user id but no usergroups
    // and is accepted.
    fake.post("/control/script", {{"path", "/v1/auth/login"}, {"status", 200},
                                  {"body", QJsonObject{{"enginio_data", QJsonObject{}}, {"token", "t"}}}});
    QSignalSpy refused(&client, &EnginioClient::sessionAuthenticationError);
    auth.setUser("ann");
    auth.setPassword("x");
    client.setIdentity(&auth);
    ASSERT_TRUE(refused.wait(60000));
    EXPECT_NE(client.authenticationState(), Enginio::Authenticated);

    fake.post("/control/script",
              {{"path", "/v1/auth/login"}, {"status", 200},
               {"body", QJsonObject{{"enginio_data", QJsonObject{{"user", QJsonObject{{"id", "u1"}}}}}, {"token", "t"}}}});
    QSignalSpy ok(&client, &EnginioClient::sessionAuthenticated);
    client.setIdentity(&auth);
    ASSERT_TRUE(ok.wait(60000));
    auto *r = ok.first().at(0).value<EnginioReply *>();
    EXPECT_EQ(r->jsonData().value("enginio_data").toObject().value("usergroups").toArray(), QJsonArray());
}

TEST_F(CloudClient, RecordsQueriesIncludesAndGroups)
{
    ASSERT_TRUE(login());
    const QString maker = "aaaaaaaaaaaaaaaaaaaaaaaa";
    // A maker preset, a user preset created through the client, likes and tags.
    const QJsonObject seeded = fake.post(
        "/control/seed", {{"objects", QJsonArray{QJsonObject{{"objectType", "objects.presets"}, {"id", "m1"},
                                                             {"name", "Maker"}, {"creatorId", maker}}}}});
    EnginioReply *created = waitFor(client.create(
        QVariantMap{{"objectType", "objects.presets"}, {"guid", "korvane1"}, {"name", "Mine"}, {"share", true}}));
    ASSERT_EQ(created->errorType(), Enginio::NoError) << qPrintable(created->errorString());
    const QString mine = created->jsonData().value("id").toString();
    EXPECT_EQ(mine.size(), 24);
    EXPECT_EQ(created->jsonData().value("creator").toObject().value("id").toString(), annId);
    // Seeded only now because the likes and the tag refer to the id the store gave the created
    // preset. The preset of a third creator must not appear in the query below.
    fake.post("/control/seed",
              {{"objects", QJsonArray{QJsonObject{{"objectType", "objects.likes"}, {"preset", QJsonObject{{"id", mine}}}},
                                      QJsonObject{{"objectType", "objects.likes"}, {"preset", QJsonObject{{"id", mine}}}},
                                      QJsonObject{{"objectType", "objects.tags"}, {"name", "Neon"},
                                                  {"preset", QJsonObject{{"id", mine}, {"objectType", "objects.presets"}}}},
                                      QJsonObject{{"objectType", "objects.presets"}, {"name", "Other"},
                                                  {"creatorId", "bbbbbbbbbbbbbbbbbbbbbbbb"}}}}});

    // $in admits the maker and ann, which leaves two of the three presets. Each include is worked
    // out per record, with $.id standing for that record's id; the two includes write the join in
    // opposite directions and both must work. With "result" set to "count" the include yields a
    // number, otherwise an array: 2 likes and 1 tag for the created preset, 0 and an empty array
    // for the maker's.
    const QVariantMap query{
        {"objectType", "objects.presets"},
        {"query", QVariantMap{{"creator.id", QVariantMap{{"$in", QVariantList{maker, annId}}}}}},
        {"include", QVariantMap{{"likeCounts", QVariantMap{{"objectType", "objects.likes"},
                                                            {"query", QVariantMap{{"preset.id", "$.id"}}},
                                                            {"result", "count"}}},
                                {"tags", QVariantMap{{"objectType", "objects.tags"},
                                                     {"query", QVariantMap{{"$.id", "preset.id"}}}}}}}};
    EnginioReply *q = waitFor(client.query(query));
    ASSERT_EQ(q->errorType(), Enginio::NoError);
    const QJsonArray rs = results(q);
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(q->jsonData().value("total").toInt(), 2);
    for (const QJsonValue &v : rs) {
        const QJsonObject o = v.toObject();
        const bool isMine = o.value("id").toString() == mine;
        EXPECT_EQ(o.value("likeCounts").toInt(), isMine ? 2 : 0);
        EXPECT_EQ(o.value("tags").toArray().size(), isMine ? 1 : 0);
    }

    // Limit and a store that caps below it: the total tells.
    QVariantMap limited = query;
    // The limit cuts the results to 1 while total still counts both matches, which lets a caller
    // see that there is more.
    limited.insert("limit", 1);
    q = waitFor(client.query(limited));
    EXPECT_EQ(results(q).size(), 1);
    EXPECT_EQ(q->jsonData().value("total").toInt(), 2);

    // An update sends only the changed fields; guid was not sent and must still be there
    // afterwards.
    EnginioReply *u = waitFor(client.update(QVariantMap{{"objectType", "objects.presets"}, {"id", mine}, {"name", "Renamed"}}));
    EXPECT_EQ(u->jsonData().value("name").toString(), "Renamed");
    EXPECT_EQ(u->jsonData().value("guid").toString(), "korvane1");
    EXPECT_EQ(waitFor(client.remove(QVariantMap{{"objectType", "objects.presets"}, {"id", mine}}))->errorType(),
              Enginio::NoError);
    // Only the maker's preset still matches once the created one is removed.
    EXPECT_EQ(results(waitFor(client.query(query))).size(), 1);

    // Group and membership: a second membership is a 400 from the store.
    EnginioReply *g = waitFor(client.query(QVariantMap{{"query", QVariantMap{{"name", "rodaridovudi"}}}},
                                           Enginio::UsergroupOperation));
    ASSERT_EQ(results(g).size(), 1);
    EXPECT_EQ(results(g).at(0).toObject().value("id").toString(), groupId);
    // The outer id names the group and the inner one the user who joins it.
    const QVariantMap member{{"id", groupId}, {"member", QVariantMap{{"id", annId}, {"objectType", "users"}}}};
    EXPECT_EQ(waitFor(client.create(member, Enginio::UsergroupMembersOperation))->errorType(), Enginio::NoError);
    EnginioReply *again = waitFor(client.create(member, Enginio::UsergroupMembersOperation));
    EXPECT_EQ(again->errorType(), Enginio::BackendError);
    EXPECT_EQ(again->backendStatus(), 400);

    // Headers: backend id and the session; the token never shows in the reply data.
    const QJsonArray log = fake.get("/control/log").value("requests").toArray();
    // The last entry has to be the second membership call. Control calls carry neither header, so
    // this also relies on the store leaving them out of its log.
    const QJsonObject headers = log.last().toObject().value("headers").toObject();
    EXPECT_EQ(headers.value("Enginio-Backend-Id").toString(), "0123456789abcdef01234567");
    EXPECT_FALSE(headers.value("Enginio-Session").toString().isEmpty());
}

TEST_F(CloudClient, FailuresMapToNetworkOrBackendErrorsAndFinishOnceLater)
{
    ASSERT_TRUE(login());
    // An HTTP error status and a 200 whose body cannot be parsed are both backend errors and keep
    // the status. Without any answer it is a network error with status 0.
    struct Case {
        const char *what;
        QJsonObject script;
        int timeoutMs;
        Enginio::ErrorType type;
        int status;
    } cases[] = {
        {"server error", {{"status", 500}, {"body", QJsonObject{{"message", "down"}}}}, 60000, Enginio::BackendError, 500},
        {"not found", {{"status", 404}}, 60000, Enginio::BackendError, 404},
        {"unreadable body", {{"status", 200}, {"body", "<html>oops"}}, 60000, Enginio::BackendError, 200},
        {"no answer in time", {{"hang", true}}, 300, Enginio::NetworkError, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject script = c.script;
        // Each script is bound to the path that client.query uses for objects, so it applies to
        // the request made just below.
        script.insert("path", "/v1/objects/query");
        fake.post("/control/script", script);
        // The last case leaves the limit at 300 ms, so it also holds for the refused addresses
        // further down.
        client.setTimeoutMs(c.timeoutMs);
        EnginioReply *r = client.query(QVariantMap{{"objectType", "objects.presets"}});
        // Attaching the spies after the call works only because a reply never finishes inside the
        // call that created it.
        QSignalSpy finished(r, &EnginioReply::finished);
        QSignalSpy errors(&client, &EnginioClient::error);
        ASSERT_TRUE(finished.wait(120000));
        // Gives a second finished or error signal time to arrive before the counts are checked.
        QTest::qWait(50);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(errors.count(), 1);
        EXPECT_EQ(r->errorType(), c.type);
        EXPECT_EQ(r->backendStatus(), c.status);
        EXPECT_FALSE(r->errorString().isEmpty());
    }

    // A closed port, and addresses that are not https or loopback: refused without a request,
    // finished after the call has returned.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one; after close nothing of this
    // test answers there.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    const int requestsBefore = fake.get("/control/log").value("requests").toArray().size();
    for (const QString &url : {QStringLiteral("http://127.0.0.1:%1").arg(closed), QStringLiteral("http://example.org"),
                               QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("not a url")}) {
        SCOPED_TRACE(qPrintable(url));
        client.setServiceUrl(QUrl(url));
        EnginioReply *r = client.query(QVariantMap{});
        // Even a refusal known at once is reported later through the event loop, so the caller has
        // time to connect to the reply.
        EXPECT_FALSE(r->isFinished());
        QSignalSpy finished(r, &EnginioReply::finished);
        ASSERT_TRUE(finished.wait(120000));
        EXPECT_EQ(r->errorType(), Enginio::NetworkError);
    }
    // Unchanged although the log was fetched twice, so fetching it is not counted as a request.
    EXPECT_EQ(fake.get("/control/log").value("requests").toArray().size(), requestsBefore);
}

// https anywhere, http only to 127.0.0.1 and ::1, never with user info; judged on the parsed address.
TEST_F(CloudClient, AddressTable)
{
    // The less obvious rows turn on how the address is parsed. Whatever stands before an @ is user
    // info, even if it looks like a host and port. %31 is an encoded 1, and the long form of the
    // IPv6 loopback equals the short one; both are accepted. Names are refused even when they
    // usually mean this machine, as are a trailing dot and the IPv4-mapped form. Port 65536 is one
    // above the largest valid port, and without the two slashes there is no host at all.
    const struct
    {
        const char *url;
        bool accepted;
    } table[] = {
        {"https://store.example.org", true},
        {"HTTPS://Store.Example.ORG:8443/x", true},
        {"http://127.0.0.1", true},
        {"HTTP://127.0.0.1:18766", true},
        {"http://[::1]:8080", true},
        {"http://[0:0:0:0:0:0:0:1]", true},
        {"http://127.0.0.%31:80", true},
        {"http://127.0.0.1:1@192.0.2.2:18766", false},
        {"http://user:pw@127.0.0.1", false},
        {"https://user@store.example.org", false},
        {"http://127.0.0.1%2F@192.0.2.2", false},
        {"http://127.0.0.1.example.org", false},
        {"http://localhost", false},
        {"http://localhost.", false},
        {"http://127.0.0.1.", false},
        {"http://[::ffff:127.0.0.1]", false},
        {"http://10.0.0.1", false},
        {"http://127.0.0.1:65536", false},
        {"ftp://127.0.0.1", false},
        {"http:127.0.0.1", false},
        {"", false},
    };
    EnginioClient client;
    for (const auto &row : table) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(EnginioClient::isAcceptedUrl(QUrl(QString::fromLatin1(row.url))), row.accepted);
        // The member that takes a string must give the same verdict as the static check on a QUrl.
        EXPECT_EQ(client.acceptsUrl(QString::fromLatin1(row.url)), row.accepted);
    }
}

// User info that looks like this machine in front of the host: nothing is sent.
TEST_F(CloudClient, UserInfoBeforeTheHostSendsNothing)
{
    // A new client, hiding the fixture's, that has neither a backend id nor an identity.
    EnginioClient client;
    const int requestsBefore = fake.get("/control/log").value("requests").toArray().size();
    // The host and port after the @ are those of the running store. A client that merely dropped
    // the user info would reach it and raise the request count.
    client.setServiceUrl(QUrl(QStringLiteral("http://127.0.0.1:1@127.0.0.1:%1").arg(fake.port())));
    EnginioReply *r = client.query(QVariantMap{});
    QSignalSpy finished(r, &EnginioReply::finished);
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(r->errorType(), Enginio::NetworkError);
    EXPECT_EQ(fake.get("/control/log").value("requests").toArray().size(), requestsBefore);
}

TEST_F(CloudClient, ALoginDroppedByLogoutNeverLogsIn)
{
    fake.post("/control/script", {{"path", "/v1/auth/login"}, {"delay", 400}, {"times", 1}});
    // The scripted delay answers without a status: the real login then runs after the delay.
    QSignalSpy ok(&client, &EnginioClient::sessionAuthenticated);
    QSignalSpy refused(&client, &EnginioClient::sessionAuthenticationError);
    auth.setUser("ann");
    auth.setPassword("s3cret pw");
    client.setIdentity(&auth);
    // Logs out while the login is still on its way, since the event loop has not run in between.
    client.setIdentity(nullptr);
    // Three times the scripted delay of 400 ms, so the late answer has arrived before the signals
    // are counted.
    QTest::qWait(1200);
    EXPECT_EQ(ok.count(), 0);
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(client.authenticationState(), Enginio::NotAuthenticated);
    // The dropped session is not used for later calls.
    EnginioReply *r = waitFor(client.query(QVariantMap{{"objectType", "objects.presets"}}));
    // The store answers 401 because the query carries no session, although the login itself may
    // have succeeded there.
    EXPECT_EQ(r->backendStatus(), 401);
}

TEST_F(CloudClient, NoSecretInTheLogAndQmlSeesTheModule)
{
    g_messages.clear();
    // Installed before the login, so that messages from both the login and the query are captured;
    // the previous handler is put back before anything else is checked.
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    ASSERT_TRUE(login());
    waitFor(client.query(QVariantMap{{"objectType", "objects.presets"}}));
    qInstallMessageHandler(previous);
    // Joined so that one search covers all messages. The part searched for ends before the space
    // in the password, so percent-encoding would not hide it.
    const QString all = g_messages.join('\n');
    EXPECT_FALSE(all.contains("s3cret")) << qPrintable(all);
    EXPECT_FALSE(all.contains("s3cret%20pw"));

    // The types have to be registered before the component is compiled, or its import of Enginio
    // fails.
    EnginioClient::registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData("import QtQml 2.2\nimport Enginio 1.0\nQtObject { property var kinds: [Enginio.NoError, "
              "Enginio.BackendError, Enginio.UsergroupMembersOperation, Enginio.Authenticated]\n"
              "property EnginioClient e: EnginioClient { backendId: 'x' }\n"
              "property EnginioOAuth2Authentication a: EnginioOAuth2Authentication { user: 'u' }\n"
              "property int state: e.authenticationState }",
              QUrl());
    // create hands ownership to the caller. Declared after the engine and the component, the
    // object is destroyed before them.
    std::unique_ptr<QObject> o(c.create());
    ASSERT_TRUE(o) << qPrintable(c.errorString());
    // The last three values come from different enums that each use 2, so equal numbers are
    // expected here. The numbers are part of what QML code sees, and reordering an enum would
    // break this line.
    EXPECT_EQ(o->property("kinds").toList(), QVariantList({0, 2, 2, 2}));
    EXPECT_EQ(o->property("state").toInt(), int(Enginio::NotAuthenticated));
}
