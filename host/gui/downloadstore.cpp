/*
 * Keeps downloads in a SQLite table, one row each, with the request and progress as JSON text and
 * the state as a word. The constructor prepares the folder, the connection and the table in that
 * order and stops at the first failure, leaving its text in m_error. The other methods check
 * isOpen() first and do nothing on a store that is not open. add() hands out the row id that
 * update() and remove() need later, and load() reads the rows back. Queries find the connection by
 * the name in m_connection, which the destructor closes and unregisters.
 */
#include "downloadstore.h"

#include "storedrequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

constexpr int kSchemaVersion = 1;

// A key's position is the integer value of its State: "done" at index 4 is read back as State(4).
// The order has to follow the enum, and a new state needs its key at the same place. The words
// themselves are in stored rows, so a renamed one would make old rows read as Stopped.
const char *const kStateKeys[] = {"waiting", "downloading", "merging", "finishing", "done", "stopped", "failed"};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject object(const QVariant &text)
{
    // Text that is not valid JSON, or not an object, gives an empty object, and the reader called
    // with it decides what that means.
    return QJsonDocument::fromJson(text.toByteArray()).object();
}

// The driver binds a null text as NULL, which the columns refuse.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

bool run(QSqlDatabase db, const QString &statement, QString *error)
{
    QSqlQuery query(db);
    const bool done = query.exec(statement);
    // The error is written only on failure, so a run of successful statements leaves the caller's
    // text empty.
    if (!done)
        *error = query.lastError().text();
    // A pragma answers with a row; left unread it would hold a lock.
    query.finish();
    return done;
}

} // namespace

QString downloadsDatabaseFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/downloads.sqlite");
}

QString stateKey(DownloadItem::State state)
{
    return QLatin1String(kStateKeys[int(state)]);
}

DownloadItem::State stateOfKey(const QString &key)
{
    for (int n = 0; n < int(std::size(kStateKeys)); ++n) {
        if (key == QLatin1String(kStateKeys[n]))
            return DownloadItem::State(n);
    }
    // An unknown word gives a state that starts nothing by itself.
    return DownloadItem::State::Stopped;
}

DownloadStore::DownloadStore(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot create the folder %1").arg(folder);
        return;
    }
    // The object's address makes the name unique among living stores, so two of them do not
    // replace each other's connection. It is set only now: after a failed mkpath() it stays empty,
    // and the destructor has nothing to close.
    m_connection = QStringLiteral("reelsift-downloads-%1").arg(quintptr(this));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    if (!db.open()) {
        m_error = QStringLiteral("cannot open %1: %2").arg(file, db.lastError().text());
        return;
    }
    // Narrowed to the owner before the table and its first rows are written.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A new database answers 0 and goes on to be set up, 1 is the present layout, and 2 or more is
    // refused before anything in it is changed. A failed query gives -1, which passes here and
    // leaves the statements below to report the trouble.
    QSqlQuery version(db);
    const int stored =
        version.exec(QStringLiteral("PRAGMA user_version")) && version.next() ? version.value(0).toInt() : -1;
    // An unfinished read would stand in the way of the change of journal mode below.
    version.finish();
    if (stored > kSchemaVersion) {
        m_error = QStringLiteral("%1 was written by a newer version of the program").arg(file);
        return;
    }
    // WAL: a reader never waits for a writer, and a write interrupted by a
    // kill is rolled back at the next open.
    if (!run(db, QStringLiteral("PRAGMA journal_mode=WAL"), &m_error)
        || !run(db, QStringLiteral("PRAGMA synchronous=NORMAL"), &m_error)
        || !run(db,
                QStringLiteral("CREATE TABLE IF NOT EXISTS downloads (id INTEGER PRIMARY KEY, added TEXT NOT NULL, "
                               "request TEXT NOT NULL, state TEXT NOT NULL, reason TEXT NOT NULL, "
                               "progress TEXT NOT NULL)"),
                &m_error)
        || !run(db, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion), &m_error))
        return;
}

DownloadStore::~DownloadStore()
{
    if (m_connection.isEmpty())
        return;
    // The false keeps a connection that failed to open from being tried again. The handle is a
    // temporary, gone at the end of this line, because removeDatabase() expects none to be in use.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QList<DownloadStore::Row> DownloadStore::load() const
{
    QList<Row> rows;
    if (!isOpen())
        return rows;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // Ordering by id gives the downloads in the order they were added.
    if (!query.exec(QStringLiteral("SELECT id, added, request, state, reason, progress FROM downloads ORDER BY id")))
        return rows;
    while (query.next()) {
        Row row;
        row.id = query.value(0).toLongLong();
        row.added = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
        // A row whose request cannot be read is left out of the list but stays in the table.
        if (!readStoredRequest(object(query.value(2)), &row.request))
            continue;
        // The state is the last one saved, so a run that was cut short can give back "downloading"
        // here.
        row.state = stateOfKey(query.value(3).toString());
        row.reason = query.value(4).toString();
        row.progress = readStoredProgress(object(query.value(5)));
        rows << row;
    }
    return rows;
}

qint64 DownloadStore::add(const DownloadItem &item)
{
    if (!isOpen())
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("INSERT INTO downloads (added, request, state, reason, progress) "
                                 "VALUES (?, ?, ?, ?, ?)"));
    // Stored in UTC, in the same format load() parses. The values are bound by position, so their
    // order has to match the column list.
    query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    query.addBindValue(json(storedRequest(item.request())));
    query.addBindValue(stateKey(item.state()));
    query.addBindValue(text(item.reason()));
    query.addBindValue(json(storedProgress(item.progress())));
    if (!query.exec()) {
        qWarning("the downloads database refused a new download: %s", qPrintable(query.lastError().text()));
        // The same -1 as for a closed store; update() and remove() ignore negative ids, so a
        // caller can keep it without a check.
        return -1;
    }
    return query.lastInsertId().toLongLong();
}

void DownloadStore::update(qint64 id, const DownloadItem &item)
{
    if (!isOpen() || id < 0)
        return;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // The time added is left out, so it stays that of the first insert.
    query.prepare(QStringLiteral("UPDATE downloads SET request = ?, state = ?, reason = ?, progress = ? WHERE id = ?"));
    query.addBindValue(json(storedRequest(item.request())));
    query.addBindValue(stateKey(item.state()));
    query.addBindValue(text(item.reason()));
    query.addBindValue(json(storedProgress(item.progress())));
    query.addBindValue(id);
    if (!query.exec())
        qWarning("the downloads database refused a change: %s", qPrintable(query.lastError().text()));
}

void DownloadStore::remove(qint64 id)
{
    if (!isOpen() || id < 0)
        return;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("DELETE FROM downloads WHERE id = ?"));
    query.addBindValue(id);
    query.exec();
}
