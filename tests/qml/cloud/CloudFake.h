#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariant>

class QNetworkAccessManager;

// The fake cloud server (tests/cloud/fake_cloud_server.py) on 127.0.0.1 for QML tests, as
// "cloudFake": its address, its control requests, the program's cloud settings, and the URLs
// handed to the system (mailto).
class CloudFake : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(QString baseUrl READ baseUrl CONSTANT)

public:
    explicit CloudFake(QObject *parent = nullptr);
    ~CloudFake() override;

    // Starts the server; false when it gave no port.
    bool start(const QString &python, const QString &script);

    int port() const { return m_port; }
    QString baseUrl() const;

    // A request to the server, answered synchronously; the parsed JSON answer.
    Q_INVOKABLE QVariant post(const QString &path, const QVariant &body);
    Q_INVOKABLE QVariant get(const QString &path);
    // Requests the program sent since the last reset, paths only or whole.
    Q_INVOKABLE QStringList requestPaths();
    Q_INVOKABLE QVariantList requests();
    Q_INVOKABLE void reset();

    // Writes "cloud/<key>" settings (read by a TBackend created afterwards).
    Q_INVOKABLE void writeSettings(const QVariant &values);
    Q_INVOKABLE void clearSettings();

    Q_INVOKABLE QStringList openedUrls() const { return m_opened; }
    Q_INVOKABLE void clearOpenedUrls() { m_opened.clear(); }

public slots:
    void openUrl(const QUrl &url);

private:
    QVariant send(const QString &path, const QByteArray *body);

    QProcess m_process;
    QNetworkAccessManager *m_net;
    int m_port = 0;
    QStringList m_opened;
};
