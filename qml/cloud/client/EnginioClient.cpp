/*
 * Turns QML calls into JSON POSTs to the store and hands back a reply object at once, which is
 * filled in later from the event loop. The record operations and the login all go through call(),
 * which checks the address, sends the request, sorts the outcome into an error type and finishes
 * the reply. Setting an identity starts a login, whose token is then sent with later calls until
 * the identity is set again. m_loginReply marks the one login whose answer still counts. Finished
 * replies enter a bounded queue that deletes the oldest.
 */
#include "EnginioClient.h"

#include "EnginioOAuth2Authentication.h"
#include "EnginioReply.h"

#include <QHostAddress>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml>

namespace {

// Finished replies kept alive for QML handlers that still hold them.
constexpr int kKeptReplies = 256;

QString operationPath(int operation)
{
    switch (operation) {
    case Enginio::UsergroupOperation:
        return QStringLiteral("usergroups");
    case Enginio::UsergroupMembersOperation:
        return QStringLiteral("usergroupmembers");
    // QML passes a plain int, so a value outside the enumeration also lands here and addresses
    // objects.
    default:
        return QStringLiteral("objects");
    }
}

QJsonObject toJson(const QVariant &value)
{
    // A JavaScript object may arrive wrapped in a QJSValue, which toMap() would not open, so it is
    // unwrapped first. A value that is no map becomes an empty object, and the request body is
    // then {}.
    QVariant v = value;
    if (v.userType() == qMetaTypeId<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    return QJsonObject::fromVariantMap(v.toMap());
}

} // namespace

EnginioClient::EnginioClient(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this))
{
    qRegisterMetaType<EnginioReply *>();
}

EnginioClient::~EnginioClient() = default;

void EnginioClient::registerQmlTypes()
{
    // Has to run before the engine loads QML that imports the module.
    qmlRegisterUncreatableType<Enginio>("Enginio", 1, 0, "Enginio", QStringLiteral("enumerations only"));
    qmlRegisterType<EnginioClient>("Enginio", 1, 0, "EnginioClient");
    qmlRegisterType<EnginioOAuth2Authentication>("Enginio", 1, 0, "EnginioOAuth2Authentication");
    qmlRegisterUncreatableType<EnginioReply>("Enginio", 1, 0, "EnginioReply", QStringLiteral("made by the client"));
}

bool EnginioClient::isAcceptedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // The host is compared as a parsed address, not as text. A name such as localhost parses to a
    // null address and is refused over http, as is 127.0.0.2.
    const QHostAddress host(url.host());
    return host == QHostAddress(QHostAddress::LocalHost) || host == QHostAddress(QHostAddress::LocalHostIPv6);
}

void EnginioClient::setBackendId(const QString &id)
{
    if (id == m_backendId)
        return;
    m_backendId = id;
    emit backendIdChanged();
}

void EnginioClient::setServiceUrl(const QUrl &url)
{
    if (url == m_serviceUrl)
        return;
    m_serviceUrl = url;
    emit serviceUrlChanged();
}

void EnginioClient::setTimeoutMs(int ms)
{
    if (ms == m_timeoutMs)
        return;
    m_timeoutMs = ms;
    emit timeoutMsChanged();
}

void EnginioClient::setState(Enginio::AuthenticationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit authenticationStateChanged();
}

// Does not compare with the old identity, so setting the same object again logs in again. User and
// password are read once here; changing them later starts no login.
void EnginioClient::setIdentity(QObject *identity)
{
    // A login in flight belongs to the previous identity: its answer must not log anyone in.
    if (m_loginReply) {
        // The request itself runs on. With m_loginReply cleared, call() finds no match when the
        // answer arrives and leaves its token alone.
        disconnect(m_loginReply, nullptr, this, nullptr);
        m_loginReply.clear();
    }
    // Cleared before identityChanged goes out, so a request made by a handler no longer carries
    // the old session.
    m_sessionToken.clear();
    m_identity = identity;
    emit identityChanged();
    auto *auth = qobject_cast<EnginioOAuth2Authentication *>(identity);
    if (!auth) {
        setState(Enginio::NotAuthenticated);
        return;
    }
    setState(Enginio::Authenticating);
    const QJsonObject body{{QStringLiteral("username"), auth->user()}, {QStringLiteral("password"), auth->password()}};
    EnginioReply *reply = call(QStringLiteral("auth/login"), body, true);
    m_loginReply = reply;
    // Connecting after call() returns misses nothing, because replies finish only from the event
    // loop, even for a refused address.
    connect(reply, &EnginioReply::finished, this, [this, reply] {
        if (reply == m_loginReply) {
            m_loginReply.clear();
            onLoginFinished(reply);
        }
    });
}

void EnginioClient::onLoginFinished(EnginioReply *reply)
{
    if (reply->errorType() != Enginio::NoError) {
        setState(Enginio::AuthenticationFailure);
        emit sessionAuthenticationError(reply);
        return;
    }
    // The reply carries the session token outside the data handed to QML.
    setState(Enginio::Authenticated);
    emit sessionAuthenticated(reply);
}

EnginioReply *EnginioClient::query(const QVariant &object, int operation)
{
    return call(operationPath(operation) + QStringLiteral("/query"), toJson(object), false);
}

EnginioReply *EnginioClient::create(const QVariant &object, int operation)
{
    return call(operationPath(operation) + QStringLiteral("/create"), toJson(object), false);
}

EnginioReply *EnginioClient::update(const QVariant &object, int operation)
{
    return call(operationPath(operation) + QStringLiteral("/update"), toJson(object), false);
}

EnginioReply *EnginioClient::remove(const QVariant &object, int operation)
{
    return call(operationPath(operation) + QStringLiteral("/remove"), toJson(object), false);
}

void EnginioClient::keep(EnginioReply *reply)
{
    // The 257th finished reply pushes out the first. An entry that was destroyed elsewhere reads
    // as null and is just dropped; deleteLater() lets handlers now running finish with the old
    // one.
    m_finished.enqueue(reply);
    while (m_finished.size() > kKeptReplies) {
        if (EnginioReply *old = m_finished.dequeue())
            old->deleteLater();
    }
}

void EnginioClient::finishLater(EnginioReply *reply, Enginio::ErrorType type, const QString &text, int status,
                                const QJsonObject &data)
{
    // The zero timer lets the caller receive the reply and connect to it before finished is
    // emitted. With reply as its context, the callback is cancelled if the reply is destroyed
    // first.
    QTimer::singleShot(0, reply, [this, reply, type, text, status, data] {
        reply->finish(type, text, status, data);
        keep(reply);
        if (type != Enginio::NoError)
            emit error(reply);
    });
}

EnginioReply *EnginioClient::call(const QString &path, const QJsonObject &body, bool login)
{
    auto *reply = new EnginioReply(this);
    // The client owns the reply as its parent; without this the QML engine could collect it while
    // the request is still running.
    QQmlEngine::setObjectOwnership(reply, QQmlEngine::CppOwnership);
    if (!isAcceptedUrl(m_serviceUrl)) {
        finishLater(reply, Enginio::NetworkError,
                    QStringLiteral("The store address must use https (or http on this machine)."), 0, {});
        return reply;
    }
    QUrl url = m_serviceUrl;
    // Trailing slashes are stripped so that none double up: a service path of /api/ gives
    // /api/v1/objects/query, and an empty one gives /v1/objects/query.
    url.setPath(url.path().remove(QRegularExpression(QStringLiteral("/+$"))) + QStringLiteral("/v1/") + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Enginio-Backend-Id", m_backendId.toUtf8());
    if (!login && !m_sessionToken.isEmpty())
        request.setRawHeader("Enginio-Session", m_sessionToken);
    // A redirect is not followed, so the body and the session header go only to the checked
    // address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *net = m_net->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    // A child of the network reply, so it goes away with it. It runs from the post and limits the
    // whole exchange, not just a silent stretch.
    auto *timer = new QTimer(net);
    timer->setSingleShot(true);
    // The mark is set before abort(), because abort() emits finished at once and the handler below
    // reads it.
    connect(timer, &QTimer::timeout, net, [net] { net->setProperty("kvTimedOut", true), net->abort(); });
    // A zero or negative setting becomes 1 ms. A changed setting applies from the next call on.
    timer->start(qMax(1, m_timeoutMs));

    connect(net, &QNetworkReply::finished, this, [this, net, reply, login] {
        net->deleteLater();
        const int status = net->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = net->readAll();
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
        QJsonObject data = doc.isObject() ? doc.object() : QJsonObject();
        Enginio::ErrorType type = Enginio::NoError;
        QString text;
        // Tested first, because an aborted request may already have received a status. Status 0
        // means that no HTTP answer came at all.
        if (net->property("kvTimedOut").toBool()) {
            type = Enginio::NetworkError;
            text = QStringLiteral("The store did not answer in time.");
        } else if (status == 0) {
            type = Enginio::NetworkError;
            text = net->errorString();
        } else if (status >= 400) {
            type = Enginio::BackendError;
            text = data.value(QStringLiteral("message")).toString();
            if (text.isEmpty())
                text = QStringLiteral("The store refused the request (status %1).").arg(status);
        } else if (!doc.isObject()) {
            type = Enginio::BackendError;
            text = QStringLiteral("The store's answer is not readable.");
        }
        if (type == Enginio::NoError && login) {
            const QJsonObject ed = data.value(QStringLiteral("enginio_data")).toObject();
            // A missing id, or one that is not a string, reads as empty and fails the login below.
            const QString userId = ed.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
            if (reply != m_loginReply) {
                // Dropped by a change of identity: its session is not taken.
            } else if (userId.isEmpty()) {
                type = Enginio::BackendError;
                text = QStringLiteral("The store's login answer names no user.");
            } else {
                // Stored before finish() below, which leads to sessionAuthenticated, so handlers
                // of that signal can already send requests with the session.
                m_sessionToken = data.value(QStringLiteral("token")).toString().toUtf8();
                data.remove(QStringLiteral("token"));
                // Readers of the login data can then count on a usergroups array, empty when the
                // store sent none.
                if (!ed.value(QStringLiteral("usergroups")).isArray()) {
                    QJsonObject fixed = ed;
                    fixed.insert(QStringLiteral("usergroups"), QJsonArray());
                    data.insert(QStringLiteral("enginio_data"), fixed);
                }
            }
        }
        // Also covers the branches that did not take the token, such as a dropped or refused
        // login.
        if (login)
            data.remove(QStringLiteral("token"));
        // Handlers of finished run inside this call; the error signal follows after them.
        reply->finish(type, text, status, data);
        keep(reply);
        if (type != Enginio::NoError)
            emit error(reply);
    });
    return reply;
}
