#include "thumbnailfetcher.h"

#include "logmanager.h"
#include "jpegconversion.h"
#include "logredaction.h"
#include "thumbnailfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {
const char *const kFunction = "ParserThread::Doloadthumbnails";

// A reply that receives nothing for this long fails like any network error.
// The engine uses the same default socket time-out.
constexpr int kTransferTimeoutMs = 20000;
// However the server trickles, one fetch ends after this long...
constexpr qint64 kFetchDeadlineMs = 30000;
// ...and all the fetches of one fetcher (one parser job) together after this
// long; the records after that are reported without a thumbnail.
constexpr qint64 kJobBudgetMs = 60000;
// A thumbnail is a few hundred KiB; a body beyond this is refused.
constexpr qint64 kBodyLimit = 16 * 1024 * 1024;
// What the reply may hold unread; the socket waits while it is full.
constexpr qint64 kReadBufferSize = 1024 * 1024;
// A picture of more pixels than this (4096 x 4096) is refused before it is
// decoded: small bodies can describe pictures of many GiB.
constexpr qint64 kPictureLimitPixels = 4096LL * 4096LL;

// "host:port" as an HTTP proxy; a text without ":" is a host on port 0.
QNetworkProxy proxyFromText(const QString &text)
{
    if (text.isEmpty())
        return QNetworkProxy::applicationProxy();
    const QStringList pieces = text.split(QLatin1Char(':'));
    const quint16 port = pieces.size() > 1 ? static_cast<quint16>(pieces.at(1).toInt()) : 0;
    return QNetworkProxy(QNetworkProxy::HttpProxy, pieces.at(0), port);
}

// Thumbnails come from the web only: the network library would also read
// local files, resources, data: and ftp: addresses named by a page.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// An answer the server completed counts whatever its status: an error page
// simply does not decode. A broken transfer (reset, time-out, proxy failure,
// cut short) counts as nothing, since a cut picture may still decode.
bool isCompleteAnswer(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return true;
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
           && error > QNetworkReply::UnknownProxyError && error != QNetworkReply::ProtocolFailure;
}

// Collects a reply's body up to kBodyLimit and aborts the reply beyond it.
struct BoundedBody {
    QNetworkReply *reply = nullptr;
    QByteArray bytes;
    bool refused = false;

    void refuse()
    {
        refused = true;
        bytes.clear();
        reply->abort();
    }
    void checkAnnouncedLength()
    {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kBodyLimit)
            refuse();
    }
    void take()
    {
        if (refused)
            return;
        if (bytes.size() + reply->bytesAvailable() > kBodyLimit)
            refuse();
        else
            bytes += reply->readAll();
    }
};

// The body of a complete answer to a GET of `url`, or empty. `timeLeftMs`
// bounds the whole fetch.
QByteArray download(const QUrl &url, const QNetworkProxy &proxy, const QByteArray &cookie, qint64 timeLeftMs)
{
    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    reply->setReadBufferSize(kReadBufferSize);

    BoundedBody body;
    body.reply = reply.get();
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&] {
        late = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] { body.checkAnnouncedLength(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] { body.take(); });
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        deadline.start(static_cast<int>(std::max<qint64>(timeLeftMs, 0)));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    body.take();
    if (late || body.refused || !isCompleteAnswer(*reply))
        return {};
    return body.bytes;
}

QByteArray fetchBody(const QString &address, const QNetworkProxy &proxy, const QByteArray &cookie, qint64 timeLeftMs)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QByteArray logged = redactedAddress(address).toUtf8();
    REELSIFT_LOG(kFunction, "try down thumbnail[%s]", logged.constData());
    QByteArray body;
    if (isWebAddress(url) && timeLeftMs > 0)
        body = download(url, proxy, cookie, timeLeftMs);
    REELSIFT_LOG(kFunction, "try down thumbnail end[%s]", logged.constData());
    return body;
}

// A file name holds at most 255 bytes. A longer title (86 characters of
// Chinese are enough) keeps its start and gets a mark of the whole title, so
// that two long titles alike at the start still name two files.
QString fittingName(const QString &folder, const QString &name)
{
    constexpr int kNameMaxBytes = 255;
    const QString suffix = QStringLiteral(".jpg");
    const int lastSeparator = folder.lastIndexOf(QLatin1Char('/'));
    const QByteArray prefix = QFile::encodeName(folder.mid(lastSeparator + 1));
    const auto bytesOf = [](const QString &text) { return QFile::encodeName(text).size(); };
    if (prefix.size() + bytesOf(name) + bytesOf(suffix) <= kNameMaxBytes)
        return name;
    const QString mark = QLatin1Char('~')
                         + QString::fromLatin1(
                             QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const int room = kNameMaxBytes - prefix.size() - bytesOf(suffix) - bytesOf(mark);
    QString start;
    int used = 0;
    for (int i = 0; i < name.size(); ++i) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const int bytes = bytesOf(name.mid(i, length));
        if (used + bytes > room)
            break;
        start += name.mid(i, length);
        used += bytes;
        i += length - 1;
    }
    return start + mark;
}

// The file a title names in the thumbnails folder, or empty when the title
// cannot name a file there. Plain spaces go; so do NUL characters, which
// would end the name early at the file system. The path must survive the
// conversion to the file system's encoding unchanged, so that the path
// reported is the file written.
QString thumbnailPath(const QString &folder, QString name)
{
    name.remove(QLatin1Char(' '));
    name.remove(QChar(QChar::Null));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    const QString path = QDir::toNativeSeparators(folder + fittingName(folder, name) + QLatin1String(".jpg"));
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.contains('\0') || QFile::decodeName(encoded) != path)
        return {};
    return path;
}
} // namespace

ThumbnailFetcher::ThumbnailFetcher(QString folder, const QString &proxy)
    : m_folder(std::move(folder))
    , m_proxy(proxyFromText(proxy))
{
}

QString ThumbnailFetcher::fetch(const QString &address, const QString &title)
{
    if (!m_budgetStarted) {
        m_budget.setRemainingTime(kJobBudgetMs);
        m_budgetStarted = true;
    }
    if (address.isEmpty())
        return {};

    const qint64 timeLeftMs = std::min(kFetchDeadlineMs, m_budget.remainingTime());
    const QByteArray body = fetchBody(address, m_proxy, m_cookies.value(address), timeLeftMs);

    const QString path = thumbnailPath(m_folder, title);
    if (path.isEmpty()) {
        REELSIFT_LOG("ThumbnailFetcher::fetch", "can't save thumbnails!");
        return {};
    }
    // A picture is stored whole or not at all; a failed fetch also takes
    // away the earlier picture of that name, as it no longer belongs to it.
    const QByteArray jpeg = jpegFromPicture(body, kPictureLimitPixels);
    if (jpeg.isEmpty() || !replaceFileWhole(path, jpeg)) {
        removeFileEntry(path);
        REELSIFT_LOG("ThumbnailFetcher::fetch", "can't save thumbnails!");
        return {};
    }
    return path;
}
