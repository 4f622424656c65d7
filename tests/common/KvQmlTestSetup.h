#pragma once

#include <QObject>
#include <QTemporaryDir>

class QQmlEngine;

// Set-up of the QML test mains: the program's own QML types and root context, a settings
// store of its own, and a message handler that fails the run on unexpected warnings.
class KvQmlTestSetup : public QObject
{
    Q_OBJECT
public:
    // Warnings and script errors that reached the handler (outside QTest's own logging).
    static int unexpectedMessages();

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_tempDir;
};
