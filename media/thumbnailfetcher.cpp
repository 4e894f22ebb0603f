#include "logmanager.h"
#include "worker/logredaction.h"
#include "worker/parserthread.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {
const char *const kFunction = "ParserThread::Doloadthumbnails";

// A reply that receives nothing for this long fails like any network error.
// The engine uses the same default socket time-out.
constexpr int kTransferTimeoutMs = 20000;

// "host:port" as an HTTP proxy; a text without ":" is a host on port 0.
QNetworkProxy proxyFromText(const QString &text)
{
    if (text.isEmpty())
        return QNetworkProxy::applicationProxy();
    const QStringList pieces = text.split(QLatin1Char(':'));
    const quint16 port = pieces.size() > 1 ? static_cast<quint16>(pieces.at(1).toInt()) : 0;
    return QNetworkProxy(QNetworkProxy::HttpProxy, pieces.at(0), port);
}

QByteArray download(const QString &address, const QNetworkProxy &proxy)
{
    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    request.setTransferTimeout(kTransferTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    const QByteArray logged = redactedAddress(address).toUtf8();
    REELSIFT_LOG(kFunction, "try down thumbnail[%s]", logged.constData());
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    REELSIFT_LOG(kFunction, "try down thumbnail end[%s]", logged.constData());
    return reply->readAll();
}
} // namespace

QString ParserThread::Doloadthumbnails(QString address, QString name)
{
    if (address.isEmpty())
        return {};

    // The body is decoded whatever the reply's status: an error page simply
    // does not decode and is not stored.
    const QImage picture = QImage::fromData(download(address, proxyFromText(m_proxy)));

    name.remove(QLatin1Char(' '));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        qDebug("can't save thumbnails!");
        return {};
    }
    const QString path = QDir::toNativeSeparators(m_thumbnailsPath + name + QLatin1String(".jpg"));
    QFile::remove(path);
    if (!picture.save(path, "JPG", -1)) {
        qDebug("can't save thumbnails!");
        return {};
    }
    return path;
}
