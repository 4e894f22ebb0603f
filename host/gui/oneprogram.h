#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One program a user: a second start hands its page address (if any) to the
// window already open and ends, so that two programs never resume the same
// kept download into one file. The first start holds a lock file and
// listens on a socket beside it, in the user's runtime folder.
class OneProgram : public QObject
{
    Q_OBJECT
public:
    enum class Start { First, HandedOver, Unreachable };

    // `folder`: where the lock and the socket go; readable by the user alone.
    explicit OneProgram(const QString &folder, QObject *parent = nullptr);
    ~OneProgram() override;

    // First: this program is the one; it now listens. HandedOver: the
    // running one took `address` (empty: it only came to the front).
    // Unreachable: another holds the lock but does not answer.
    Start start(const QString &address);

    // The folder the lock and socket go to for this user.
    static QString defaultFolder();

Q_SIGNALS:
    // A later start asked for the window, with its address or none.
    void asked(const QString &address);

private:
    void onConnection();

    const QString m_socketPath;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};
