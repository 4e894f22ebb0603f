#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QThread>

#include <functional>

// A web server on 127.0.0.1 for answers the test site cannot give, such as
// a reason phrase of the test's own: each path gets the whole answer given
// for it, status line and all; any other path gets a 404. It serves on a
// thread of its own, so a window that stands still does not hold it up, and
// stops when it goes.
class PageServer
{
public:
    // `answers` by path ("/page.html"). `beforeAnswer`, when given, is called
    // with the path of each request on the server's thread before it is
    // answered.
    using Hook = std::function<void(const QByteArray &path)>;
    explicit PageServer(QHash<QByteArray, QByteArray> answers, Hook beforeAnswer = {});
    ~PageServer();
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    // Empty when it could not listen.
    QString url(const QString &path) const;

    // An answer with `status` ("200 OK") and `body`, closing the connection.
    static QByteArray answer(const QByteArray &status, const QByteArray &type, const QByteArray &body);

private:
    const QHash<QByteArray, QByteArray> m_answers;
    const Hook m_beforeAnswer;
    QThread m_thread;
    quint16 m_port = 0;
};
