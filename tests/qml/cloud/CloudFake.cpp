/*
 * Runs a server script as a child process and lets QML tests steer it and read its log over HTTP.
 * start() has to succeed first, as it learns the port that baseUrl() puts into each request's
 * address. post() and get() both pass through send(), which holds the caller in a nested event
 * loop; requests(), requestPaths() and reset() are built on them. The settings methods and the
 * captured mailto links work without the server.
 */
#include "CloudFake.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QJSValue>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QUrl>

CloudFake::CloudFake(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this))
{
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
}

CloudFake::~CloudFake()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    if (m_process.state() != QProcess::NotRunning) {
        // Closing the server's input and waiting up to 5 s gives it the chance to end by itself
        // before it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool CloudFake::start(const QString &python, const QString &script)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, {script});
    if (!m_process.waitForStarted(60000))
        return false;
    // waitForReadyRead can fail while whole lines are still buffered, for instance after the
    // process has ended; canReadLine keeps the loop going for those. Other lines are skipped until
    // one like "PORT 8123", whose text from index 5 is the number.
    while (m_process.waitForReadyRead(60000) || m_process.canReadLine()) {
        if (!m_process.canReadLine())
            continue;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            m_port = line.mid(5).toInt();
            return m_port > 0;
        }
    }
    return false;
}

QString CloudFake::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QVariant CloudFake::send(const QString &path, const QByteArray *body)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = body ? m_net->post(request, *body) : m_net->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 20 s. The reply is then unfinished, the bytes stay empty and the caller
    // gets an invalid QVariant.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray bytes = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return QJsonDocument::fromJson(bytes).toVariant();
}

QVariant CloudFake::post(const QString &path, const QVariant &body)
{
    QVariant value = body;
    // An object passed from QML can arrive wrapped in a QJSValue, which has to be unpacked before
    // the conversion to JSON.
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    const QByteArray bytes = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    return send(path, &bytes);
}

QVariant CloudFake::get(const QString &path)
{
    return send(path, nullptr);
}

QVariantList CloudFake::requests()
{
    return get(QStringLiteral("/control/log")).toMap().value(QStringLiteral("requests")).toList();
}

QStringList CloudFake::requestPaths()
{
    QStringList out;
    for (const QVariant &r : requests())
        out << r.toMap().value(QStringLiteral("path")).toString();
    return out;
}

void CloudFake::reset()
{
    post(QStringLiteral("/control/reset"), QVariantMap());
}

void CloudFake::writeSettings(const QVariant &object)
{
    QVariant v = object;
    if (v.userType() == qMetaTypeId<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    const QVariantMap values = v.toMap();
    QSettings settings;
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(QStringLiteral("cloud/") + it.key(), it.value());
    settings.sync();
}

void CloudFake::clearSettings()
{
    QSettings settings;
    settings.remove(QStringLiteral("cloud"));
    settings.sync();
}

void CloudFake::openUrl(const QUrl &url)
{
    m_opened << url.toString();
}
