/*
 * Answers requests on a loopback port with a whole response looked up by path, from a thread of
 * its own. The constructor starts the thread, whose started handler creates the server there, and
 * waits until listening was tried, so m_port is settled before url() reads it. serve() refers to
 * the table and the hook inside the PageServer, so the destructor ends the thread before they go.
 */
#include "pageserver.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A request larger than this is answered as it stands.
constexpr int kLargestRequest = 64 * 1024;

QByteArray requestPath(const QByteArray &request)
{
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    return words.size() >= 2 ? words.at(1) : QByteArray();
}

void serve(QTcpSocket *socket, const QHash<QByteArray, QByteArray> &answers, const PageServer::Hook &beforeAnswer)
{
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, &answers, &beforeAnswer] {
        *request += socket->readAll();
        // A request can come in pieces; nothing is answered before the blank line that ends its
        // headers.
        if (!request->contains("\r\n\r\n") && request->size() < kLargestRequest)
            return;
        const QByteArray path = requestPath(*request);
        if (beforeAnswer)
            beforeAnswer(path);
        socket->write(answers.value(path,
                                    PageServer::answer("404 Not Found", "text/plain", "not here\n")));
        // Later bytes on this connection must not bring a second answer; disconnectFromHost()
        // still sends what is waiting to be written.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

PageServer::PageServer(QHash<QByteArray, QByteArray> answers, Hook beforeAnswer)
    : m_answers(std::move(answers))
    , m_beforeAnswer(std::move(beforeAnswer))
{
    QSemaphore listening;
    // With no context object the handler runs in the emitting thread, so the server belongs to the
    // new thread.
    QObject::connect(&m_thread, &QThread::started, [this, &listening] {
        auto *server = new QTcpServer;
        QObject::connect(&m_thread, &QThread::finished, server, &QObject::deleteLater);
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                serve(socket, m_answers, m_beforeAnswer);
        });
        if (server->listen(QHostAddress::LocalHost))
            m_port = server->serverPort();
        listening.release();
    });
    m_thread.start();
    listening.acquire();
}

PageServer::~PageServer()
{
    m_thread.quit();
    m_thread.wait();
}

QString PageServer::url(const QString &path) const
{
    return m_port == 0 ? QString() : QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QByteArray PageServer::answer(const QByteArray &status, const QByteArray &type, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}
