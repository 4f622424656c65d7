#pragma once

#include <QObject>
#include <QString>

// QML facade of the engine server (one instance, id tImpServer, in the application window).
class TImpServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool supportGL32C READ supportGL32C CONSTANT)
    Q_PROPERTY(bool supportGLES3 READ supportGLES3 CONSTANT)
    Q_PROPERTY(QString openGLInfo READ openGLInfo CONSTANT)

public:
    explicit TImpServer(QObject *parent = nullptr);
    ~TImpServer() override;

    bool running() const;
    bool supportGL32C() const;
    bool supportGLES3() const { return false; }
    QString openGLInfo() const;

    // After the event loop: waits for the worker thread and deletes it.
    static void cleanup();

signals:
    void runningChanged(bool arg);
    void finished();
    void error(QString arg);

public slots:
    void start();
    void stop();
    void cancelProc(bool bCurrentOnly);
    void cancelProc();
    void removeCmds(QString tag);
    void cancelTagged(QString tag);
    void exit();
};
