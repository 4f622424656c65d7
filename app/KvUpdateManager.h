#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Once a day: true (and today stored under "LAST_AUTOUPD") when the last check was before today.
bool isUpdateCheckDue();

// Reads the update notice from the update host and offers the download page of a newer version.
class KvUpdateManager : public QObject
{
    Q_OBJECT

public:
    explicit KvUpdateManager(QObject *parent = nullptr);

    void start(const QString &appName);

    // No message box while the program runs without a user interface.
    void setSilent(bool silent) { m_silent = silent; }

    // The notice's address: setting "deployment/updateUrl".
    static QUrl updateUrl();

    // Version order: numbers compared as numbers, other text as text; a longer version with equal
    // shared parts is the newer one. Returns <0, 0, >0.
    static int compareVersions(const QString &a, const QString &b);

    // The largest notice read; a longer body is abandoned.
    static constexpr qint64 kMaxNoticeBytes = 64 * 1024;

signals:
    // The reply has been handled (box closed or nothing to show).
    void checkFinished();

public slots:
    void chkUpd_Parse(QNetworkReply *updXml);

private:
    void handleReply(QNetworkReply *reply);

    QString m_currentVersion;
    QString m_latestVersion;
    QString m_rootTag;
    QNetworkAccessManager *m_network = nullptr;
    bool m_silent = false;
    bool m_tooLarge = false;
};
