#pragma once

#include <QObject>
#include <QString>

// Password identity for the store login. The password is kept in memory only.
class EnginioOAuth2Authentication : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    using QObject::QObject;

    QString user() const { return m_user; }
    QString password() const { return m_password; }
    void setUser(const QString &user);
    void setPassword(const QString &password);

signals:
    void userChanged();
    void passwordChanged();

private:
    QString m_user;
    QString m_password;
};
