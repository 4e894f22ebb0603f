#include "oneprogram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// An address is a line; anything longer is not one.
constexpr qint64 kLongestMessage = 64 * 1024;
constexpr int kAnswerMs = 3000;
// A first program starting at the same moment has the lock before it
// listens; a second start waits that long for it.
constexpr int kListenWaitMs = 5000;

bool sendTo(const QString &socketPath, const QString &address)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(address.toUtf8().left(kLongestMessage - 1) + '\n');
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    // The running program closes once it has the line.
    socket.waitForDisconnected(kAnswerMs);
    return true;
}

} // namespace

OneProgram::OneProgram(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_socketPath(folder + QStringLiteral("/reelsift-gui.socket"))
    , m_lock(folder + QStringLiteral("/reelsift-gui.lock"))
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

OneProgram::~OneProgram() = default;

QString OneProgram::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/reelsift");
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

OneProgram::Start OneProgram::start(const QString &address)
{
    QElapsedTimer waited;
    waited.start();
    // The lock is held as long as the program runs: it is taken over only
    // from a program that no longer runs, never for its age.
    m_lock.setStaleLockTime(0);
    while (!m_lock.tryLock(0)) {
        if (sendTo(m_socketPath, address))
            return Start::HandedOver;
        if (waited.elapsed() > kListenWaitMs)
            return Start::Unreachable;
        QThread::msleep(100);
    }
    // The socket a dead program left is in the way of listening.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &OneProgram::onConnection);
    m_server->listen(m_socketPath);
    return Start::First;
}

void OneProgram::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kLongestMessage)
                    socket->abort();
                return;
            }
            const QString address = QString::fromUtf8(socket->readLine(kLongestMessage)).trimmed();
            socket->disconnectFromServer();
            Q_EMIT asked(address);
        });
    }
}
