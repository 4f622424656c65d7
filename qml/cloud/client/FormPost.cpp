/*
 * Sends one form POST at a time and reports its status and text through a signal. m_reply names
 * the request that counts: post() sets it after dropping the previous one, and abort() and the
 * finished handler clear it.
 */
#include "FormPost.h"

#include "EnginioClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

FormPost::FormPost(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this)) {}

FormPost::~FormPost()
{
    abort();
}

void FormPost::setTimeoutMs(int ms)
{
    if (ms == m_timeoutMs)
        return;
    m_timeoutMs = ms;
    emit timeoutMsChanged();
}

void FormPost::abort()
{
    if (QNetworkReply *net = m_reply.data()) {
        // Cleared and disconnected first, because net->abort() emits finished at once and would
        // otherwise report the dropped request.
        m_reply.clear();
        net->disconnect(this);
        net->abort();
        net->deleteLater();
    }
}

void FormPost::post(const QString &url, const QString &body)
{
    abort();
    const QUrl target(url);
    if (!EnginioClient::isAcceptedUrl(target)) {
        // Delayed to the event loop, so a refused address reports the same way as a network
        // failure.
        QTimer::singleShot(0, this, [this] { emit finished(0, QString(), false); });
        return;
    }
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The answer to this address is the answer: the body never goes anywhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *net = m_net->post(request, body.toUtf8());
    m_reply = net;

    auto *timer = new QTimer(net);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, net, [net] {
        net->setProperty("kvTimedOut", true);
        net->abort();
    });
    timer->start(qMax(1, m_timeoutMs));

    connect(net, &QNetworkReply::finished, this, [this, net] {
        if (m_reply != net)
            return;
        // Cleared before the signal, so a handler may call post() again at once.
        m_reply.clear();
        net->deleteLater();
        const bool timedOut = net->property("kvTimedOut").toBool();
        // A timed-out request counts as status 0 even if headers had arrived, and its partial text
        // is discarded.
        const int status = timedOut ? 0 : net->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString text = status ? QString::fromUtf8(net->readAll()) : QString();
        emit finished(status, text, timedOut);
    });
}
