#pragma once

#include "Enginio.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

// The answer to one store call: finished comes exactly once, from the event loop.
class EnginioReply : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Enginio::ErrorType errorType READ errorType NOTIFY finished)
    Q_PROPERTY(QString errorString READ errorString NOTIFY finished)
    Q_PROPERTY(int backendStatus READ backendStatus NOTIFY finished)
    Q_PROPERTY(QVariantMap data READ data NOTIFY finished)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY finished)

public:
    explicit EnginioReply(QObject *parent = nullptr);

    Enginio::ErrorType errorType() const { return m_errorType; }
    QString errorString() const { return m_errorString; }
    int backendStatus() const { return m_backendStatus; }
    QVariantMap data() const { return m_data.toVariantMap(); }
    QJsonObject jsonData() const { return m_data; }
    bool isFinished() const { return m_finished; }

    // Sets the outcome and emits finished; later calls are ignored.
    void finish(Enginio::ErrorType type, const QString &text, int status, const QJsonObject &data);

signals:
    void finished();

private:
    Enginio::ErrorType m_errorType = Enginio::NoError;
    QString m_errorString;
    int m_backendStatus = 0;
    QJsonObject m_data;
    bool m_finished = false;
};
