#pragma once

#include <QObject>
#include <QString>

// Passwords of the cloud account in the desktop's Secret Service (libsecret), keyed by the
// store user name. Every call is synchronous; failures are logged without the password.
class CredentialStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    explicit CredentialStore(QObject *parent = nullptr);

    QString lastError() const { return m_lastError; }

    // True when the password is kept by the Secret Service.
    Q_INVOKABLE bool store(const QString &user, const QString &password);
    // The stored password, or "" when none is kept or the service is absent.
    Q_INVOKABLE QString lookup(const QString &user);
    // True when a password was removed.
    Q_INVOKABLE bool remove(const QString &user);

signals:
    void lastErrorChanged();

private:
    void setError(const QString &where, const QString &message);

    QString m_lastError;
};
