/*
 * Lets one process per key act as the running instance and receive text from other local
 * processes. A shared memory segment decides who is first: the constructor either attaches to a
 * live one and sets m_running, or creates it and opens a local server named after the key. A
 * connection then goes to receiveMessage, which gathers its bytes on the event loop and emits
 * messageAvailable.
 */
#include "SingleApplication.h"
#include "KvLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <unistd.h>

SingleApplication::SingleApplication(int &argc, char **argv, const QString &key)
    : QApplication(argc, argv), m_key(key)
{
    m_sharedMemory.setKey(m_key);
    // A segment left by a crashed instance has no process attached: attaching and detaching
    // once removes it, while a live instance keeps its own attached.
    if (m_sharedMemory.attach())
        m_sharedMemory.detach();
    if (m_sharedMemory.attach()) {
        m_running = true;
        return;
    }
    m_running = false;
    if (!m_sharedMemory.create(1))
        return;
    m_localServer = new QLocalServer(this);
    connect(m_localServer, &QLocalServer::newConnection, this, &SingleApplication::receiveMessage);
    const QString name = serverName();
    // A crashed instance leaves its socket file behind, and listen would fail on it. This runs
    // after the segment was created, so a live instance that holds the segment keeps its name.
    QLocalServer::removeServer(name);
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_localServer->listen(name))
        qCWarning(lcApp).noquote() << "SingleApplication: cannot listen on" << name << m_localServer->errorString();
}

SingleApplication::~SingleApplication()
{
    if (m_localServer)
        m_localServer->close();
    m_sharedMemory.detach();
}

QString SingleApplication::instanceKey(const char *argv0)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray(argv0 ? argv0 : ""), QCryptographicHash::Md5);
    // One instance per desktop session: the display and the runtime folder name the session.
    const QByteArray session = qgetenv("DISPLAY") + '\n' + qgetenv("WAYLAND_DISPLAY") + '\n' + qgetenv("XDG_RUNTIME_DIR");
    // Twelve hex digits keep the key short: with user id 1000 it has 32 + 1 + 4 + 1 + 12 = 50
    // characters.
    const QByteArray sessionDigest = QCryptographicHash::hash(session, QCryptographicHash::Md5).toHex().left(12);
    return QString::fromLatin1(digest.toHex()) + QLatin1Char('-') + QString::number(getuid()) + QLatin1Char('-') +
           QString::fromLatin1(sessionDigest);
}

QString SingleApplication::serverName() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return m_key;
    return QDir(dir).filePath(m_key);
}

void SingleApplication::receiveMessage()
{
    QLocalSocket *socket = m_localServer ? m_localServer->nextPendingConnection() : nullptr;
    if (!socket)
        return;
    // Read without blocking the event loop: the message ends when the client closes, when
    // the limit is reached or when the client has been silent for kMessageWaitMs.
    auto buffer = std::make_shared<QByteArray>();
    // Shared by the lambda copies held in the connections below, so whichever event comes first
    // ends the message for all of them.
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(kMessageWaitMs);
    const auto finish = [this, socket, buffer, done, timer]() {
        if (*done)
            return;
        *done = true;
        timer->stop();
        // Cuts the socket's signals first, as abort() below can emit disconnected and enter finish
        // again.
        socket->disconnect(this);
        // Fetches bytes that arrived together with the close.
        if (buffer->size() < kMaxMessageBytes)
            buffer->append(socket->read(kMaxMessageBytes - buffer->size()));
        if (!buffer->isEmpty()) {
            const int end = buffer->indexOf('\0');
            emit messageAvailable(QString::fromUtf8(end < 0 ? *buffer : buffer->left(end)));
        }
        socket->abort();
        socket->deleteLater();
    };
    const auto read = [socket, buffer, timer, finish]() {
        // Capped by the room left: with 61440 bytes held, at most 4096 more are read.
        buffer->append(socket->read(kMaxMessageBytes - buffer->size()));
        if (buffer->size() >= kMaxMessageBytes)
            finish();
        else
            timer->start();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, finish);
    connect(timer, &QTimer::timeout, this, finish);
    timer->start();
    // Bytes that came before readyRead was connected raise no new signal for themselves.
    if (socket->bytesAvailable() > 0)
        read();
}
