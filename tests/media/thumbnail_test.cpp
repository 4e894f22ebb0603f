// Thumbnail fetches against the test site's nginx and tinyproxy.

#include "media/thumbnailfetcher.h"
#include "testsupport.h"
#include "thumbserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Each fetch has a fetcher of its own, as a parser job of one video has.
struct Fetcher {
    // Deleted with its contents when the Fetcher goes, so each test starts from an empty folder.
    QTemporaryDir dir;
    // Must be declared after dir, whose path it is built from. The trailing slash matters because
    // the file name is appended to this text directly.
    QString folder = dir.path() + QLatin1Char('/');
    // Host and port as "host:port"; stays null except in the proxy test.
    QString proxy;
    QString fetchAddress(const QString &address, const QString &name) const
    {
        return ThumbnailFetcher(folder, proxy).fetch(address, name);
    }
    QString fetch(const QString &path, const QString &name) const { return fetchAddress(siteUrl(path), name); }
    // Built from dir and not from folder, so a test that changes folder still checks real places
    // in the temporary directory.
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

QSize pictureSize(const QString &path)
{
    // Sizes come from the test site's own description, keyed by path. An unknown path yields 0 x
    // 0, not an error.
    const QJsonArray size = testSite().value(QStringLiteral("picture_sizes")).toObject().value(path).toArray();
    return QSize(size.at(0).toInt(), size.at(1).toInt());
}

// The stored file must be a JPEG that decodes to the served picture's size.
void expectJpegOfSize(const QString &file, const QSize &size)
{
    const QByteArray bytes = readWholeFile(file);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_GE(bytes.size(), 3) << file.toStdString();
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << "not a JPEG: " << file.toStdString();
    QImageReader reader(file);
    // The format is asked for before read(), while the reader still stands at the image. It is
    // checked because the .jpg suffix says nothing about the content.
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.read().size(), size);
}

} // namespace

TEST(Thumbnail, PicturesOfEveryFormatAreStoredAsJpeg)
{
    const char *pictures[] = {"/pictures/picture.jpg", "/pictures/picture.png", "/pictures/picture.gif"};
    Fetcher fetcher;
    for (const char *picture : pictures) {
        SCOPED_TRACE(picture);
        // Takes the text after the last dot, so "/pictures/picture.png" is stored as "png.jpg" and
        // the three pictures do not overwrite each other.
        const QString name = QString::fromLatin1(picture).section(QLatin1Char('.'), -1);
        const QString stored = fetcher.fetch(QString::fromLatin1(picture), name);
        EXPECT_EQ(stored, QDir::toNativeSeparators(fetcher.file(name + QLatin1String(".jpg"))));
        expectJpegOfSize(stored, pictureSize(QString::fromLatin1(picture)));
    }
}

TEST(Thumbnail, FileNameRules)
{
    Fetcher fetcher;
    // Spaces are dropped everywhere, inside the name as well as at its ends.
    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/picture.png"), QStringLiteral(" My Clip ")),
              fetcher.file(QStringLiteral("MyClip.jpg")));
    EXPECT_TRUE(QFile::exists(fetcher.file(QStringLiteral("MyClip.jpg"))));

    // Other white space is kept: the tab stays in the stored name.
    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/picture.png"), QStringLiteral("PT(0)Tab\tStays")),
              fetcher.file(QStringLiteral("PT(0)Tab\tStays.jpg")));

    // Without a trailing separator the folder text is a prefix of the file name.
    fetcher.folder = fetcher.dir.path() + QLatin1String("/thumbs");
    // "<dir>/thumbs" plus "Intro.jpg" gives a file beside the would-be folder, not inside it.
    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("Intro")),
              fetcher.file(QStringLiteral("thumbsIntro.jpg")));
    EXPECT_TRUE(QFile::exists(fetcher.file(QStringLiteral("thumbsIntro.jpg"))));
}

TEST(Thumbnail, NamesWithSeparatorsStoreAndRemoveNothing)
{
    Fetcher fetcher;
    // With this folder in place "a/b.jpg" is a path that could be written, so an empty result
    // comes from the name and not from a missing directory.
    ASSERT_TRUE(QDir(fetcher.dir.path()).mkdir(QStringLiteral("a")));
    writeWholeFile(fetcher.file(QStringLiteral("a/b.jpg")), "earlier");
    // On Linux a backslash is an ordinary character, so this is a single file directly in the
    // folder.
    writeWholeFile(fetcher.file(QStringLiteral("a\\b.jpg")), "earlier");
    // "a / b" turns into "a/b" once its spaces are dropped, so the refusal has to hold for the
    // cleaned name.
    for (const char *name : {"a/b", "a\\b", "a / b"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QString::fromLatin1(name)).isEmpty());
    }
    // A refused name leaves existing files alone, whereas a failed fetch removes the file of its
    // name.
    EXPECT_EQ(readWholeFile(fetcher.file(QStringLiteral("a/b.jpg"))), QByteArray("earlier"));
    EXPECT_EQ(readWholeFile(fetcher.file(QStringLiteral("a\\b.jpg"))), QByteArray("earlier"));
}

TEST(Thumbnail, FailedFetchesLeaveNoFileOfThatName)
{
    // A missing page, a body that is no picture and a redirect all count as failures; the redirect
    // is not followed.
    const char *paths[] = {"/missing.jpg", "/notapicture.txt", "/redirect.jpg"};
    Fetcher fetcher;
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        // Written again in each round, because the failure before has removed it.
        writeWholeFile(fetcher.file(QStringLiteral("Clip.jpg")), "earlier");
        EXPECT_TRUE(fetcher.fetch(QString::fromLatin1(path), QStringLiteral("Clip")).isEmpty());
        // A failure also removes the earlier picture, so no stale thumbnail passes for the new
        // one.
        EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Clip.jpg"))));
    }
    // An unreachable port fails the same way.
    writeWholeFile(fetcher.file(QStringLiteral("Clip.jpg")), "earlier");
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(siteValue(QStringLiteral("unused_port")));
    EXPECT_TRUE(fetcher.fetchAddress(unreachable, QStringLiteral("Clip")).isEmpty());
    EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Clip.jpg"))));
}

TEST(Thumbnail, EmptyAddressTouchesNothing)
{
    Fetcher fetcher;
    writeWholeFile(fetcher.file(QStringLiteral("Clip.jpg")), "earlier");
    EXPECT_TRUE(fetcher.fetchAddress(QString(), QStringLiteral("Clip")).isEmpty());
    // An empty address returns an empty path like a failure, but here the earlier file stays.
    EXPECT_EQ(readWholeFile(fetcher.file(QStringLiteral("Clip.jpg"))), QByteArray("earlier"));
}

TEST(Thumbnail, SecondFetchReplacesTheEarlierFile)
{
    Fetcher fetcher;
    const QString first = fetcher.fetch(QStringLiteral("/pictures/picture.png"), QStringLiteral("Same"));
    expectJpegOfSize(first, pictureSize(QStringLiteral("/pictures/picture.png")));
    const QString second = fetcher.fetch(QStringLiteral("/pictures/picture.gif"), QStringLiteral("Same"));
    // Both fetches use the same name and so the same path; the size check below tells whose
    // picture the file now holds.
    EXPECT_EQ(first, second);
    expectJpegOfSize(second, pictureSize(QStringLiteral("/pictures/picture.gif")));
}

TEST(Thumbnail, GoesThroughTheProxy)
{
    Fetcher fetcher;
    fetcher.proxy = siteValue(QStringLiteral("proxy"));
    const QString stored = fetcher.fetch(QStringLiteral("/proxied/picture.jpg"), QStringLiteral("Proxied"));
    // The size is looked up under the other path, so the site has to serve the same picture at
    // both.
    expectJpegOfSize(stored, pictureSize(QStringLiteral("/pictures/picture.jpg")));
    const QByteArray proxyLog = readWholeFile(siteValue(QStringLiteral("proxy_log")));
    // A stored picture alone would not show which way the request went; the proxy's log does.
    EXPECT_TRUE(proxyLog.contains("/proxied/picture.jpg")) << proxyLog.right(2000).constData();

    // A proxy text without a port is a host on port 0, which cannot connect.
    fetcher.proxy = QStringLiteral("127.0.0.1");
    EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("NoPort")).isEmpty());
    // A scheme is taken as the host name.
    fetcher.proxy = QStringLiteral("http://") + siteValue(QStringLiteral("proxy"));
    EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("Scheme")).isEmpty());
}

TEST(Thumbnail, SilentServerFailsAfterTheTransferTimeout)
{
    Fetcher fetcher;
    QElapsedTimer timer;
    timer.start();
    const QString stored =
        fetcher.fetchAddress(siteValue(QStringLiteral("silent")), QStringLiteral("Silent"));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Silent.jpg"))));
    // It ended through the time-out, not through the server closing.
    EXPECT_GE(timer.elapsed(), 15000);
}

namespace {

// Every entry of the folder but "." and "..", links included.
QStringList folderEntries(const QString &folder)
{
    // Hidden entries and, through the System flag, dangling links are listed too, so leftovers of
    // either kind make a comparison fail. Sorting by name lets tests compare with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

qint64 peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in KiB. It is the peak of the whole process and never falls, so earlier
    // tests count towards it.
    return usage.ru_maxrss / 1024;
}

} // namespace

TEST(Thumbnail, NulCharactersNeverShortenTheName)
{
    struct Case {
        // The title as given, the file it must be stored as, and the file that would be hit if the
        // name ended at the NUL.
        QString name, stored, untouched;
    };
    // NULs are dropped like spaces, so the text after them survives: "x", NUL, " (1)" becomes
    // "x(1).jpg". If the NUL reached a C file call, the name would end there and the file "x"
    // would be the one touched.
    const Case cases[] = {
        {QStringLiteral("notes.txt") + QChar(0), QStringLiteral("notes.txt.jpg"), QStringLiteral("notes.txt")},
        {QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), QStringLiteral("abcdef.jpg"), QStringLiteral("abc")},
        {QStringLiteral("x") + QChar(0) + QStringLiteral(" (1)"), QStringLiteral("x(1).jpg"), QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // A fresh folder for each case, so that the listing below holds only this case's files.
        Fetcher fetcher;
        writeWholeFile(fetcher.file(c.untouched), "earlier");
        const QString stored = fetcher.fetch(QStringLiteral("/pictures/poster.jpg"), c.name);
        EXPECT_EQ(stored, fetcher.file(c.stored));
        expectJpegOfSize(stored, QSize(320, 240));
        EXPECT_EQ(readWholeFile(fetcher.file(c.untouched)), QByteArray("earlier"));
        QStringList expected{c.stored, c.untouched};
        // Put in name order to match what folderEntries returns.
        expected.sort();
        EXPECT_EQ(folderEntries(fetcher.dir.path()), expected);
    }
}

TEST(Thumbnail, NameTheFileSystemCannotCarryIsRefused)
{
    // A lone surrogate has no UTF-8 form: the bytes written would name
    // another file than the path reported.
    Fetcher fetcher;
    const QString name = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    EXPECT_TRUE(fetcher.fetch(QStringLiteral("/pictures/poster.jpg"), name).isEmpty());
    // The folder must stay empty, which also rules out a file stored under a substitute name.
    EXPECT_TRUE(folderEntries(fetcher.dir.path()).isEmpty()) << folderEntries(fetcher.dir.path()).join(' ').toStdString();
}

// Titles past the file system's 255 bytes a name: stored under their start
// and a mark of the whole, each one apart, never split inside a character.
TEST(Thumbnail, LongTitlesNameFilesThatFit)
{
    const QString chinese = QString(100, QChar(0x4E2D));                 // 300 bytes in UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC").repeated(70); // 280 bytes
    const QString latin = QStringLiteral("x").repeated(300);
    // Several titles differ only past the point where they are cut: the two Latin ones share 300
    // leading characters, so only the mark keeps their files apart. The "thumbs" case checks that
    // the folder text after the last slash counts towards the 255 bytes too.
    struct Case {
        QString folderName; // the part of the folder text after its last '/'
        QString title;
    } cases[] = {
        {QString(), chinese},
        {QString(), chinese + QStringLiteral("(2)")},
        {QString(), emoji},
        {QString(), latin + QStringLiteral(" one")},
        {QString(), latin + QStringLiteral(" two")},
        {QStringLiteral("thumbs"), latin},
        {QString(), QStringLiteral("y").repeated(251)}, // exactly 255 with ".jpg": kept whole
    };
    Fetcher fetcher;
    // Kept aside because folder is set anew from it in each round.
    const QString base = fetcher.folder;
    QSet<QString> stored;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.left(8).toStdString() + " " + std::to_string(c.title.size()));
        fetcher.folder = base + c.folderName;
        const QString path = fetcher.fetch(QStringLiteral("/pictures/poster.jpg"), c.title);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(QFile::exists(path));
        const QString name = QFileInfo(path).fileName();
        // The limit counts encoded bytes, not characters: 100 Chinese characters already take 300.
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        // At least the first 40 UTF-16 units of the title without spaces must survive the cut. For
        // the emoji title that is 20 whole surrogate pairs.
        EXPECT_TRUE(name.startsWith(c.folderName + QString(c.title).remove(QLatin1Char(' ')).left(40)));
        // A name cut inside a character would not survive being encoded and decoded again.
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(name)), name);
        EXPECT_FALSE(stored.contains(path));
        stored.insert(path);
    }
    // Title 6 has 251 bytes, and ".jpg" makes it 255, so it must appear without any mark. The last
    // round has left folder equal to base.
    EXPECT_EQ(fetcher.fetch(QStringLiteral("/pictures/poster.jpg"), cases[6].title),
              fetcher.file(cases[6].title + QStringLiteral(".jpg")));
}

TEST(Thumbnail, OnlyWebAddressesAreFetched)
{
    QTemporaryDir privateDir;
    const QString privateFile = privateDir.path() + QStringLiteral("/private.jpg");
    // A real JPEG, so a fetcher that did open local paths would succeed and the test would notice.
    ASSERT_TRUE(QFile::copy(siteValue(QStringLiteral("www")) + QStringLiteral("/pictures/picture.jpg"), privateFile));
    const QByteArray png = readWholeFile(siteValue(QStringLiteral("www")) + QStringLiteral("/pictures/picture.png"));
    ASSERT_FALSE(png.isEmpty());
    // The cases include an upper-case scheme and a plain path with no scheme at all. The data
    // address carries a complete picture, so only its scheme can make it fail.
    const QString addresses[] = {
        QUrl::fromLocalFile(privateFile).toString(),
        QStringLiteral("FILE://") + privateFile,
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()),
        QStringLiteral("qrc:/qt-project.org/qmessagebox/images/qtlogo-64.png"),
        QStringLiteral("ftp://127.0.0.1:%1/picture.jpg").arg(siteValue(QStringLiteral("unused_port"))),
        privateFile,
    };
    Fetcher fetcher;
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.left(80).toStdString());
        writeWholeFile(fetcher.file(QStringLiteral("Clip.jpg")), "earlier");
        EXPECT_TRUE(fetcher.fetchAddress(address, QStringLiteral("Clip")).isEmpty());
        // A refused scheme is treated like a failed fetch and removes the earlier file, unlike an
        // empty address.
        EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Clip.jpg"))));
    }
    // The same picture over http is stored.
    expectJpegOfSize(fetcher.fetch(QStringLiteral("/pictures/picture.jpg"), QStringLiteral("Clip")),
                     pictureSize(QStringLiteral("/pictures/picture.jpg")));
}

TEST(Thumbnail, OversizedBodiesAndPicturesFailWithinBoundedMemory)
{
    ThumbServer server;
    // One body grows too large while it is received; the other is a picture whose dimensions are
    // the problem. At 4 bytes a pixel, 20000 x 20000 would need 1.6 GB once decoded.
    const char *paths[] = {"/endless", "/huge.png"};
    Fetcher fetcher;
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        writeWholeFile(fetcher.file(QStringLiteral("Big.jpg")), "earlier");
        const QString stored = fetcher.fetchAddress(server.url(QString::fromLatin1(path)), QStringLiteral("Big"));
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Big.jpg"))));
    }
    // A coarse bound: the body is capped at 16 MiB and a 20000 x 20000
    // picture is never decoded; either fault costs GiBs.
    EXPECT_LT(peakMemoryMiB(), 600);
}

TEST(Thumbnail, TransferCutShortStoresNothing)
{
    // Half a JPEG still decodes, its lower part grey: it must not be stored.
    ThumbServer server;
    Fetcher fetcher;
    writeWholeFile(fetcher.file(QStringLiteral("Cut.jpg")), "earlier");
    // The picture's address is itself a query value, so its reserved characters are
    // percent-encoded to keep the query in one piece.
    const QString cut = server.url(QStringLiteral("/cut?src=")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(siteUrl(QStringLiteral("/pictures/poster.jpg")))));
    EXPECT_TRUE(fetcher.fetchAddress(cut, QStringLiteral("Cut")).isEmpty());
    EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Cut.jpg"))));
}

TEST(Thumbnail, TricklingServerMeetsTheFetchDeadline)
{
    // One byte a second keeps the silence time-out from ever firing.
    ThumbServer server;
    Fetcher fetcher;
    QElapsedTimer timer;
    timer.start();
    const QString stored =
        fetcher.fetchAddress(server.url(QStringLiteral("/trickle?every=1")), QStringLiteral("Slow"));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(QFile::exists(fetcher.file(QStringLiteral("Slow.jpg"))));
    // The fetch deadline is 30 s; the server would trickle for 120 s.
    EXPECT_GE(timer.elapsed(), 25000);
    EXPECT_LT(timer.elapsed(), 60000);
}

namespace {

// Runs `body` with the process's file size limit at `bytes` (SIGXFSZ
// ignored, so a write beyond it fails with EFBIG), then restores the limit.
void withFileSizeLimit(rlim_t bytes, const std::function<void()> &body)
{
    rlimit before{};
    // If this fails, the helper returns without running the body.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Must come before the limit is lowered, since the default action of SIGXFSZ ends the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // Only the soft limit changes. A process without privileges can raise that again up to the
    // hard limit, but could not undo a lowered hard limit.
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    body();
    // The limit goes back up before the handler returns, so no write can meet the low limit with
    // the default action in force. Both settings affect the whole process, not just this thread.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
}

// A folder on a tmpfs of 64 KiB, filled to the last block; null when
// mounting is not permitted here.
struct FullDisk {
    // Destroyed after the destructor body has unmounted the tmpfs, so the directory can then be
    // removed.
    QTemporaryDir mountPoint;
    bool mounted = false;
    FullDisk()
    {
        const QByteArray where = QFile::encodeName(mountPoint.path());
        // Mounting usually needs root or an equal capability; without it, mounted stays false and
        // nothing is filled.
        mounted = mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
        if (!mounted)
            return;
        QFile filler(mountPoint.path() + QStringLiteral("/filler"));
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'f');
            // Up to 64 blocks of 4096 bytes make 256 KiB, four times the size of the disk, so the
            // loop ends at the first failed write. The flush is needed because QFile buffers:
            // without it, a write could succeed although the disk is full.
            for (int i = 0; i < 64 && filler.write(block) == block.size() && filler.flush(); ++i) {
            }
        }
    }
    ~FullDisk()
    {
        // A lazy unmount detaches the tree even if something still holds a file open there.
        if (mounted)
            umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
    }
};

} // namespace

TEST(Thumbnail, FileThatCannotBeWrittenWholeIsRemovedNotReported)
{
    {
        SCOPED_TRACE("file size limit");
        Fetcher fetcher;
        writeWholeFile(fetcher.file(QStringLiteral("Poster.jpg")), "earlier");
        QString stored;
        // The earlier file is written before the limit applies. The case relies on the encoded
        // poster being larger than 1024 bytes.
        withFileSizeLimit(1024, [&] { stored = fetcher.fetch(QStringLiteral("/pictures/poster.jpg"), QStringLiteral("Poster")); });
        EXPECT_TRUE(stored.isEmpty()) << stored.toStdString();
        // Neither the earlier file nor a partial or temporary one may remain.
        EXPECT_TRUE(folderEntries(fetcher.dir.path()).isEmpty()) << folderEntries(fetcher.dir.path()).join(' ').toStdString();
    }
    {
        SCOPED_TRACE("full disk");
        // Declared before the fetcher, so the disk is unmounted only after the fetcher is gone.
        FullDisk disk;
        if (!disk.mounted) {
            std::cout << "[ NOTE ] no tmpfs mount permitted here; the full-disk case is not run\n";
        } else {
            Fetcher fetcher;
            fetcher.folder = disk.mountPoint.path() + QLatin1Char('/');
            const QString stored = fetcher.fetch(QStringLiteral("/pictures/poster.jpg"), QStringLiteral("Poster"));
            EXPECT_TRUE(stored.isEmpty()) << stored.toStdString();
            // On a full tmpfs a file can often still be created, just not filled, so an empty
            // leftover would show up here.
            EXPECT_EQ(folderEntries(disk.mountPoint.path()), QStringList({QStringLiteral("filler")}));
        }
    }
}

TEST(Thumbnail, ConcurrentFetchesOfOneNameAlwaysReportAWholeFile)
{
    constexpr int kThreads = 50;
    constexpr int kRounds = 4;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString pictures[] = {siteUrl(QStringLiteral("/pictures/poster.jpg")), siteUrl(QStringLiteral("/pictures/picture.png"))};
    const QSize sizes[] = {QSize(320, 240), pictureSize(QStringLiteral("/pictures/picture.png"))};
    std::atomic<int> reports{0}, broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Neighbouring threads start with different pictures and each one alternates by
                // round, so both pictures compete for the same name throughout.
                const QString stored = ThumbnailFetcher(folder, QString()).fetch(pictures[(t + round) % 2], QStringLiteral("Same"));
                if (stored.isEmpty())
                    continue;
                ++reports;
                // Whichever fetch renamed last, the file is a whole JPEG.
                const QByteArray bytes = readWholeFile(stored);
                QImage picture;
                // Decoding alone is not enough, since a JPEG cut short may still load; the end
                // marker shows that the last bytes are there. Either size is accepted because
                // another thread may have replaced the file before it was read.
                const bool whole = bytes.endsWith("\xFF\xD9") && picture.loadFromData(bytes, "JPG")
                                   && (picture.size() == sizes[0] || picture.size() == sizes[1]);
                if (!whole)
                    ++broken;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // All 50 x 4 = 200 fetches must report a file; without this check, fetches skipped as empty
    // would go unnoticed.
    EXPECT_EQ(reports.load(), kThreads * kRounds);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({QStringLiteral("Same.jpg")}));
}

TEST(Thumbnail, LinkAtTheNameIsReplacedNotFollowed)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + QStringLiteral("/victim");
    const QString absent = elsewhere.path() + QStringLiteral("/absent");
    writeWholeFile(victim, "earlier");
    struct Case {
        const char *picture, *name, *target;
        bool stored;
    };
    // A link to an existing file, a link to nothing, and a link in the way of a fetch that fails.
    const Case cases[] = {
        {"/pictures/poster.jpg", "Linked", "victim", true},
        {"/pictures/poster.jpg", "Dangling", "absent", true},
        {"/missing.jpg", "Failed", "victim", false},
    };
    Fetcher fetcher;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = fetcher.file(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(QFile::link(elsewhere.path() + QLatin1Char('/') + QString::fromLatin1(c.target), link));
        const QString stored = fetcher.fetch(QString::fromLatin1(c.picture), QString::fromLatin1(c.name));
        EXPECT_EQ(stored.isEmpty(), !c.stored);
        // Checked apart from exists(), which follows links and so cannot tell a link from a plain
        // file.
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFile::exists(link), c.stored);
        if (c.stored)
            expectJpegOfSize(stored, QSize(320, 240));
        EXPECT_EQ(readWholeFile(victim), QByteArray("earlier"));
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(QFile::exists(absent));
    }
    // No temporary file is left behind.
    EXPECT_EQ(folderEntries(fetcher.dir.path()), QStringList({QStringLiteral("Dangling.jpg"), QStringLiteral("Linked.jpg")}));
}
