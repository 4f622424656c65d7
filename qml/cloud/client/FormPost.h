#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One form POST at a time (QML type "FormPost"), for the account check: only to an address the
// cloud client accepts, never following a redirect (a 3xx answer is the answer), ended after the
// time-out. Nothing here logs the body.
class FormPost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int timeoutMs READ timeoutMs WRITE setTimeoutMs NOTIFY timeoutMsChanged)

public:
    explicit FormPost(QObject *parent = nullptr);
    ~FormPost() override;

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms);

    // Drops the request in flight, then posts body (application/x-www-form-urlencoded) to url.
    // finished follows exactly once, from the event loop, unless abort() comes first: status 0
    // with timedOut when no answer came in time, status 0 for a refused address or a network
    // failure, else the HTTP status and the answer's text.
    Q_INVOKABLE void post(const QString &url, const QString &body);
    // Drops the request in flight; it reports nothing.
    Q_INVOKABLE void abort();

signals:
    void timeoutMsChanged();
    void finished(int status, const QString &text, bool timedOut);

private:
    QNetworkAccessManager *m_net;
    QPointer<QNetworkReply> m_reply;
    int m_timeoutMs = 30000;
};
