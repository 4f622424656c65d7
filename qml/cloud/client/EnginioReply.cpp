/*
 * Holds one call's outcome, storing every field before finished is emitted, so handlers read a
 * complete result.
 */
#include "EnginioReply.h"

EnginioReply::EnginioReply(QObject *parent) : QObject(parent) {}

void EnginioReply::finish(Enginio::ErrorType type, const QString &text, int status, const QJsonObject &data)
{
    if (m_finished)
        return;
    m_errorType = type;
    m_errorString = text;
    m_backendStatus = status;
    m_data = data;
    m_finished = true;
    emit finished();
}
