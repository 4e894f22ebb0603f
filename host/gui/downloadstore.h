#pragma once

#include "downloaditem.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The window's downloads kept in an SQLite database, so that the next start
// finds them: the unfinished ones to resume, the finished ones as history.
// Every change is one statement, a transaction of its own: a crash or a
// kill leaves the database as it was before or after that change.
class DownloadStore
{
public:
    struct Row {
        qint64 id = -1;
        QDateTime added;
        DownloadItem::Request request;
        DownloadItem::State state = DownloadItem::State::Stopped;
        QString reason;
        DownloadItem::Progress progress;
    };

    // Opens `file`, made with its folder when missing, readable by the user
    // alone. A store that cannot open keeps nothing and says why.
    explicit DownloadStore(const QString &file);
    ~DownloadStore();
    DownloadStore(const DownloadStore &) = delete;
    DownloadStore &operator=(const DownloadStore &) = delete;

    bool isOpen() const { return m_error.isEmpty() && !m_connection.isEmpty(); }
    QString error() const { return m_error; }

    // Every download kept, oldest first; a row this program cannot read is
    // left out.
    QList<Row> load() const;
    // The id of the new row, or -1.
    qint64 add(const DownloadItem &item);
    void update(qint64 id, const DownloadItem &item);
    void remove(qint64 id);

private:
    QString m_connection;
    QString m_error;
};

// Where the program keeps its downloads: the user's data folder.
QString downloadsDatabaseFile();

// The word a state is kept as, and the state of such a word (Stopped for
// one not known).
QString stateKey(DownloadItem::State state);
DownloadItem::State stateOfKey(const QString &key);
