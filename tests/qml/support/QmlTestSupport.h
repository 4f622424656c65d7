#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QTcpServer;
class QTcpSocket;

// Helpers that QML tests reach as "testSupport": files, SQL through Qt's own driver, captured
// log lines, and a small HTTP server on 127.0.0.1.
class QmlTestSupport : public QObject
{
    Q_OBJECT

public:
    explicit QmlTestSupport(QObject *parent = nullptr);
    ~QmlTestSupport() override;

    static void installMessageHandler();

    Q_INVOKABLE QString env(const QString &name) const;
    Q_INVOKABLE QString dataHome() const;
    Q_INVOKABLE QString presetDbPath() const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE bool fileContains(const QString &path, const QString &text) const;
    Q_INVOKABLE bool removeFile(const QString &path) const;
    Q_INVOKABLE bool copyFile(const QString &from, const QString &to) const;
    Q_INVOKABLE QString sourcePath(const QString &relative) const;
    // Runs one statement on an SQLite file with bound values; rows as maps.
    Q_INVOKABLE QVariantList sql(const QString &path, const QString &statement,
                                 const QVariantList &values = QVariantList());
    Q_INVOKABLE QString lastSqlError() const { return m_sqlError; }

    // Log lines since the last call (all kinds), and warnings/criticals since the last call.
    Q_INVOKABLE QStringList takeLog();
    Q_INVOKABLE QStringList takeWarnings();

    // HTTP: mode "1", "0", "empty", "500" or "none" (never answers). Returns the port.
    Q_INVOKABLE int startHttpServer(const QString &mode);
    Q_INVOKABLE void setHttpMode(const QString &mode) { m_httpMode = mode; }
    Q_INVOKABLE QStringList httpRequests() const { return m_requests; }
    Q_INVOKABLE void clearHttpRequests() { m_requests.clear(); }
    // A real key press and release delivered to the window of `item`.
    Q_INVOKABLE void keyClick(QObject *item, int key);
    Q_INVOKABLE QString base64Decode(const QString &text) const;
    // The luma of `result` against the luma of `full` cut along a frame given by three corners in
    // full-image pixels (top-left, top-right, bottom-left, edges of pixels), resampled with OpenCV
    // to w x h: {width, height, mean, p99} of the absolute differences, 3 pixels of border left out.
    // A copy of the picture at `from` scaled by `factor`, written to `to` (format from the suffix).
    Q_INVOKABLE bool writeScaledImage(const QString &from, const QString &to, double factor) const;
    Q_INVOKABLE QVariantMap compareFrameCut(const QVariant &result, const QVariant &full, const QPointF &topLeft,
                                            const QPointF &topRight, const QPointF &bottomLeft, int w, int h) const;

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);

    QString m_sqlError;
    QTcpServer *m_server = nullptr;
    QString m_httpMode = "1";
    QStringList m_requests;
};
