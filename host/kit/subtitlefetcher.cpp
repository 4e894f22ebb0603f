/*
 * Downloads subtitle tracks one at a time on the event loop and writes each complete body to a new
 * file. start() queues fetchNext(), which requests the track at m_next; onReadyRead() gathers the
 * body in m_data, and onFinished() records the file or the failure, advances m_next and calls
 * fetchNext() again. A failed track does not end the run, while stop() does. start() resets
 * neither m_next, m_stopped nor the result lists, so one object serves one run.
 */
#include "subtitlefetcher.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool isWebScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QNetworkProxy proxyFor(const QString &proxy)
{
    // NoProxy, unlike an unset proxy, also keeps an application-wide proxy from applying.
    if (proxy.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QUrl url = QUrl::fromUserInput(proxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(8080)));
}

// Writes `data` into a new file `path`. An empty text on success, else why not.
QString writeNewFile(const QString &path, const QByteArray &data)
{
    // O_EXCL makes the check and the creation one step, so a file or link that appears meanwhile
    // is never written to.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno == EEXIST ? QStringLiteral("%1 exists already; it is left alone").arg(path)
                               : QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    qint64 done = 0;
    while (done < data.size()) {
        // write() may take only part of the data; `done` marks where the next call continues.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The text is taken first because close() and unlink() may change errno. The partial
            // file is this call's own, so removing it loses nothing older.
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return QStringLiteral("cannot write %1: %2").arg(path, why);
        }
        done += n;
    }
    ::close(fd);
    return {};
}

} // namespace

SubtitleFetcher::SubtitleFetcher(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // Under this policy a redirect waits until redirectAllowed() is emitted, which fetchNext()
    // does per reply.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_network->setTransferTimeout(TimeoutSeconds * 1000);
}

void SubtitleFetcher::start(const QList<SubtitleTrack> &tracks, const QStringList &files, const QString &proxy)
{
    m_tracks = tracks;
    m_files = files;
    m_network->setProxy(proxyFor(proxy));
    // Deferred to the event loop, so finished() cannot come before start() returns, even for an
    // empty list.
    QTimer::singleShot(0, this, &SubtitleFetcher::fetchNext);
}

void SubtitleFetcher::stop()
{
    m_stopped = true;
    // The abort ends the reply, and onFinished() then emits finished(). With no reply yet, the
    // queued fetchNext() sees m_stopped and emits it.
    if (m_reply)
        m_reply->abort();
}

void SubtitleFetcher::fetchNext()
{
    if (m_stopped || m_next >= m_tracks.size() || m_next >= m_files.size()) {
        Q_EMIT finished();
        return;
    }
    const SubtitleTrack &track = m_tracks.at(m_next);
    const QUrl url(track.url, QUrl::StrictMode);
    if (!isWebScheme(url)) {
        // fail() names the track at m_next, so it must run before the increment.
        fail(QStringLiteral("not a web address"));
        ++m_next;
        return fetchNext();
    }
    m_data.clear();
    m_tooLarge = false;
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(1024 * 1024);
    connect(m_reply, &QNetworkReply::readyRead, this, &SubtitleFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &SubtitleFetcher::onFinished);
    // A redirect elsewhere than to the web is refused.
    connect(m_reply, &QNetworkReply::redirected, this, [reply = m_reply](const QUrl &target) {
        if (isWebScheme(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
}

void SubtitleFetcher::onReadyRead()
{
    if (m_tooLarge)
        return;
    // Reads at most one byte past the limit: a body of exactly 16777216 bytes passes, and the
    // 16777217th marks it too large.
    m_data += m_reply->read(MaxSubtitleBytes + 1 - m_data.size());
    if (m_data.size() > MaxSubtitleBytes) {
        // Set before abort(), which may run onFinished() before it returns; m_reply must not be
        // used after that call.
        m_tooLarge = true;
        m_reply->abort();
    }
}

void SubtitleFetcher::onFinished()
{
    if (m_reply->error() == QNetworkReply::NoError)
        onReadyRead(); // what is left
    // m_reply is cleared before fetchNext() can store the next one. deleteLater() keeps the old
    // reply readable for the error checks below.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    // A stop is no failure of the track.
    if (m_stopped) {
        Q_EMIT finished();
        return;
    }
    // Tested before the reply's error, since the abort for size leaves an error of its own that
    // would hide the real reason.
    if (m_tooLarge)
        fail(QStringLiteral("larger than %1 MiB").arg(MaxSubtitleBytes / (1024 * 1024)));
    else if (reply->error() != QNetworkReply::NoError)
        fail(reply->errorString());
    else if (const QString why = writeNewFile(m_files.at(m_next), m_data); !why.isEmpty())
        fail(why);
    else
        m_written << m_files.at(m_next);
    ++m_next;
    fetchNext();
}

void SubtitleFetcher::fail(const QString &why)
{
    const SubtitleTrack &track = m_tracks.at(m_next);
    m_failures << QStringLiteral("the %1 subtitles were not saved: %2").arg(track.language, why);
}
