#pragma once

#include <QApplication>
#include <QSharedMemory>
#include <QString>

class QLocalServer;

// The application object; refuses a second instance that starts with the same key.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    // Reads at most this much of one local client's message.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    // A client that sends nothing for this long is dropped.
    static constexpr int kMessageWaitMs = 1000;

    SingleApplication(int &argc, char **argv, const QString &key);
    ~SingleApplication() override;

    bool isRunning() const { return m_running; }
    // Local server name: the key, private to this user, in the user's runtime folder.
    QString serverName() const;

    // The instance key of an argv[0]: lower-case hex MD5 of its bytes, the user id, then a digest of
    // the session's display and runtime folder.
    static QString instanceKey(const char *argv0);

signals:
    void messageAvailable(QString message);

public slots:
    void receiveMessage();

private:
    bool m_running = false;
    QString m_key;
    QSharedMemory m_sharedMemory;
    QLocalServer *m_localServer = nullptr;
};
