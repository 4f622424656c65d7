#pragma once

#include "Enginio.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QUrl>
#include <QVariant>

class EnginioReply;
class QNetworkAccessManager;
class QNetworkReply;

// Client of the cloud object store: login with a password identity, and query, create, update
// and remove of records, user groups and group members, as JSON over HTTP(S).
// The store's address must be https, or http on the loopback addresses (127.0.0.1, ::1).
// Nothing here logs a body, a header, a password or the session token.
class EnginioClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString backendId READ backendId WRITE setBackendId NOTIFY backendIdChanged)
    Q_PROPERTY(QUrl serviceUrl READ serviceUrl WRITE setServiceUrl NOTIFY serviceUrlChanged)
    Q_PROPERTY(int timeoutMs READ timeoutMs WRITE setTimeoutMs NOTIFY timeoutMsChanged)
    Q_PROPERTY(QObject *identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(Enginio::AuthenticationState authenticationState READ authenticationState NOTIFY
                   authenticationStateChanged)

public:
    explicit EnginioClient(QObject *parent = nullptr);
    ~EnginioClient() override;

    // The QML module "Enginio" 1.0: Enginio (enums), EnginioClient, EnginioOAuth2Authentication.
    static void registerQmlTypes();
    // The address check of every cloud request, on the parsed address: https to any host, http
    // only to 127.0.0.1 or ::1, never with user info.
    static bool isAcceptedUrl(const QUrl &url);
    // The same check on an address as text, parsed as a request parses it.
    Q_INVOKABLE bool acceptsUrl(const QString &url) const { return isAcceptedUrl(QUrl(url)); }

    QString backendId() const { return m_backendId; }
    QUrl serviceUrl() const { return m_serviceUrl; }
    int timeoutMs() const { return m_timeoutMs; }
    QObject *identity() const { return m_identity; }
    Enginio::AuthenticationState authenticationState() const { return m_state; }

    void setBackendId(const QString &id);
    void setServiceUrl(const QUrl &url);
    void setTimeoutMs(int ms);
    // A password identity starts a login; null logs out. A login still in flight is dropped.
    void setIdentity(QObject *identity);

    Q_INVOKABLE EnginioReply *query(const QVariant &object, int operation = Enginio::ObjectOperation);
    Q_INVOKABLE EnginioReply *create(const QVariant &object, int operation = Enginio::ObjectOperation);
    Q_INVOKABLE EnginioReply *update(const QVariant &object, int operation = Enginio::ObjectOperation);
    Q_INVOKABLE EnginioReply *remove(const QVariant &object, int operation = Enginio::ObjectOperation);

signals:
    void backendIdChanged();
    void serviceUrlChanged();
    void timeoutMsChanged();
    void identityChanged();
    void authenticationStateChanged();
    void sessionAuthenticated(EnginioReply *reply);
    void sessionAuthenticationError(EnginioReply *reply);
    void error(EnginioReply *reply);

private:
    EnginioReply *call(const QString &path, const QJsonObject &body, bool login);
    void finishLater(EnginioReply *reply, Enginio::ErrorType type, const QString &text, int status,
                     const QJsonObject &data);
    void onLoginFinished(EnginioReply *reply);
    void setState(Enginio::AuthenticationState state);
    void keep(EnginioReply *reply);

    QNetworkAccessManager *m_net;
    QString m_backendId;
    QUrl m_serviceUrl;
    int m_timeoutMs = 30000;
    QPointer<QObject> m_identity;
    Enginio::AuthenticationState m_state = Enginio::NotAuthenticated;
    QByteArray m_sessionToken;
    QPointer<EnginioReply> m_loginReply;
    QQueue<QPointer<EnginioReply>> m_finished;
};
