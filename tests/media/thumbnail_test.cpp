// Thumbnail fetches against the test site's nginx and tinyproxy.

#include "parserthreadaccess.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Access = ParserThreadTestAccess;

struct Fetcher {
    QTemporaryDir dir;
    ParserThread worker{nullptr, nullptr};
    Fetcher() { worker.SetThumbnailsPath(dir.path() + QLatin1Char('/')); }
    QString fetch(const QString &path, const QString &name)
    {
        return Access::thumbnail(worker, siteUrl(path), name);
    }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

QSize pictureSize(const QString &path)
{
    const QJsonArray size = testSite().value(QStringLiteral("picture_sizes")).toObject().value(path).toArray();
    return QSize(size.at(0).toInt(), size.at(1).toInt());
}

// The stored file must be a JPEG that decodes to the served picture's size.
void expectJpegOfSize(const QString &file, const QSize &size)
{
    const QByteArray bytes = readWholeFile(file);
    ASSERT_GE(bytes.size(), 3) << file.toStdString();
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << "not a JPEG: " << file.toStdString();
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.read().size(), size);
}

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("earlier");
}

} // namespace

TEST(Thumbnail, PicturesOfEveryFormatAreStoredAsJpeg)
{
    const char *pictures[] = {"/pictures/picture.jpg", "/pictures/picture.png", "/pictures/picture.gif"};
    Fetcher fetcher;
    for (const char *picture : pictures) {
        SCOPED_TRACE(picture);
        const QString name = QString::fromLatin1(picture).section(QLatin1Char('.'), -1);
        const QString stored = fetcher.fetch(QString::fromLatin1(picture), name);
        EXPECT_EQ(stored, QDir::toNativeSeparators(fetcher.file(name + QLatin1String(".jpg"))));
        expectJpegOfSize(stored, pictureSize(QString::fromLatin1(picture)));
    }
}

TEST(Thumbnail, FileNameRules)
{
    Fetcher fetcher;
    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/picture.png"), QStringLiteral(" My Clip ")),
              fetcher.file(QStringLiteral("MyClip.jpg")));
    EXPECT_TRUE(QFile::exists(fetcher.file(QStringLiteral("MyClip.jpg"))));

    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/picture.png"), QStringLiteral("PT(0)Tab\tStays")),
              fetcher.file(QStringLiteral("PT(0)Tab\tStays.jpg")));

    // Without a trailing separator the folder text is a prefix of the file name.
    fetcher.worker.SetThumbnailsPath(fetcher.dir.path() + QLatin1String("/thumbs"));
    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("Intro")),
              fetcher.file(QStringLiteral("thumbsIntro.jpg")));
    EXPECT_TRUE(QFile::exists(fetcher.file(QStringLiteral("thumbsIntro.jpg"))));
}

TEST(Thumbnail, NamesWithSeparatorsStoreAndRemoveNothing)
{
    Fetcher fetcher;
    ASSERT_TRUE(QDir(fetcher.dir.path()).mkdir(QStringLiteral("a")));
    touch(fetcher.file(QStringLiteral("a/b.jpg")));
    touch(fetcher.file(QStringLiteral("a\\b.jpg")));
    for (const char *name : {"a/b", "a\\b", "a / b"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QString::fromLatin1(name)).isEmpty());
    }
    EXPECT_EQ(readWholeFile(fetcher.file(QStringLiteral("a/b.jpg"))), QByteArray("earlier"));
    EXPECT_EQ(readWholeFile(fetcher.file(QStringLiteral("a\\b.jpg"))), QByteArray("earlier"));
}

TEST(Thumbnail, FailedFetchesLeaveNoFileOfThatName)
{
    const char *paths[] = {"/missing.jpg", "/notapicture.txt", "/redirect.jpg"};
    Fetcher fetcher;
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        touch(fetcher.file(QStringLiteral("Clip.jpg")));
        EXPECT_TRUE(fetcher.fetch(QString::fromLatin1(path), QStringLiteral("Clip")).isEmpty());
        EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Clip.jpg"))));
    }
    // An unreachable port fails the same way.
    touch(fetcher.file(QStringLiteral("Clip.jpg")));
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(siteValue(QStringLiteral("unused_port")));
    EXPECT_TRUE(Access::thumbnail(fetcher.worker, unreachable, QStringLiteral("Clip")).isEmpty());
    EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Clip.jpg"))));
}

TEST(Thumbnail, EmptyAddressTouchesNothing)
{
    Fetcher fetcher;
    touch(fetcher.file(QStringLiteral("Clip.jpg")));
    EXPECT_TRUE(Access::thumbnail(fetcher.worker, QString(), QStringLiteral("Clip")).isEmpty());
    EXPECT_EQ(readWholeFile(fetcher.file(QStringLiteral("Clip.jpg"))), QByteArray("earlier"));
}

TEST(Thumbnail, SecondFetchReplacesTheEarlierFile)
{
    Fetcher fetcher;
    const QString first = fetcher.fetch(QStringLiteral("/pictures/picture.png"), QStringLiteral("Same"));
    expectJpegOfSize(first, pictureSize(QStringLiteral("/pictures/picture.png")));
    const QString second = fetcher.fetch(QStringLiteral("/pictures/picture.gif"), QStringLiteral("Same"));
    EXPECT_EQ(first, second);
    expectJpegOfSize(second, pictureSize(QStringLiteral("/pictures/picture.gif")));
}

TEST(Thumbnail, GoesThroughTheProxy)
{
    Fetcher fetcher;
    fetcher.worker.SetProxy(siteValue(QStringLiteral("proxy")));
    const QString stored = fetcher.fetch(QStringLiteral("/proxied/picture.jpg"), QStringLiteral("Proxied"));
    expectJpegOfSize(stored, pictureSize(QStringLiteral("/pictures/picture.jpg")));
    const QByteArray proxyLog = readWholeFile(siteValue(QStringLiteral("proxy_log")));
    EXPECT_TRUE(proxyLog.contains("/proxied/picture.jpg")) << proxyLog.right(2000).constData();

    // A proxy text without a port is a host on port 0, which cannot connect.
    fetcher.worker.SetProxy(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("NoPort")).isEmpty());
    // A scheme is taken as the host name.
    fetcher.worker.SetProxy(QStringLiteral("http://") + siteValue(QStringLiteral("proxy")));
    EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("Scheme")).isEmpty());
}

TEST(Thumbnail, SilentServerFailsAfterTheTransferTimeout)
{
    Fetcher fetcher;
    QElapsedTimer timer;
    timer.start();
    const QString stored =
        Access::thumbnail(fetcher.worker, siteValue(QStringLiteral("silent")), QStringLiteral("Silent"));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Silent.jpg"))));
    // It ended through the time-out, not through the server closing.
    EXPECT_GE(timer.elapsed(), 15000);
}
