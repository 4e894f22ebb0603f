// Thumbnails of whole parser jobs: the library and the real engine reading
// hostile pages served by tests/media/thumbserver.py.

#include "hostsession.h"
#include "testsupport.h"
#include "thumbserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The address of a page titled `titleMarkup` (inserted as HTML) with one
// video per poster.
QString pageUrl(const ThumbServer &server, const QString &titleMarkup, const QStringList &posters)
{
    // Percent-encoding keeps the markup in one query value. In "notes.txt&#0;" a bare & would
    // begin a new parameter and a bare # would cut the rest off as a fragment.
    QString query = QStringLiteral("title=") + QString::fromLatin1(QUrl::toPercentEncoding(titleMarkup));
    // The parameter is repeated once per poster, in list order, so the length of the list sets how
    // many videos the page has.
    for (const QString &poster : posters)
        query += QStringLiteral("&poster=") + QString::fromLatin1(QUrl::toPercentEncoding(poster));
    return server.url(QStringLiteral("/page?") + query);
}

// Lists everything in the folder sorted by name, hidden files and broken links included, so a
// leftover temporary file shows up too and the result can be compared with an exact list.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Whether `path` holds a whole JPEG of `size`.
bool isWholeJpeg(const QString &path, const QSize &size)
{
    // All three checks use this one read, so a file replaced meanwhile cannot pass with its end
    // from one version and its picture from another. The end-of-image marker FF D9 is checked
    // separately because a JPEG decoder may still return a picture from a file that was cut short.
    const QByteArray bytes = readWholeFile(path);
    QImage picture;
    return bytes.endsWith("\xFF\xD9") && picture.loadFromData(bytes, "JPG") && picture.size() == size;
}

} // namespace

TEST(ThumbnailJob, NulInTheTitleNeitherOverwritesNorMisreports)
{
    ThumbServer server;
    QTemporaryDir thumbnails;
    // This file has the name that the title has before its NUL. A path cut off at the NUL would
    // land on it, which the check of its contents below would reveal.
    writeWholeFile(thumbnails.path() + QStringLiteral("/notes.txt"), "earlier");
    auto worker = makeWorker(701);
    const ParseResult result =
        runParser(worker.get(), pageUrl(server, QStringLiteral("notes.txt&#0;"), {sitePage("poster")}), QString(),
                  thumbnails.path() + QLatin1Char('/'));
    // Must stop the test here, because the next line indexes the list.
    ASSERT_EQ(result.videos.size(), 1);
    const ParsedVideo &video = result.videos[0];
    // The NUL has to survive in the reported title. Otherwise the checks below would only cover an
    // ordinary name.
    EXPECT_TRUE(video.title.startsWith(QStringLiteral("notes.txt") + QChar(0))) << video.title.toStdString();
    // The suffix and extension come after the point where the NUL stood, so this path also shows
    // that the name was not cut short there.
    EXPECT_EQ(video.thumbnail, thumbnails.path() + QStringLiteral("/notes.txt(1).jpg"));
    QImageReader poster(video.thumbnail);
    EXPECT_EQ(poster.format(), QByteArray("jpeg"));
    EXPECT_EQ(poster.read().size(), QSize(320, 240));
    EXPECT_EQ(readWholeFile(thumbnails.path() + QStringLiteral("/notes.txt")), QByteArray("earlier"));
    // The exact list also rules out a second thumbnail or a leftover under another name.
    EXPECT_EQ(folderEntries(thumbnails.path()), QStringList({QStringLiteral("notes.txt"), QStringLiteral("notes.txt(1).jpg")}));
}

TEST(ThumbnailJob, LocalFilePosterIsNotCopied)
{
    ThumbServer server;
    QTemporaryDir privateDir, thumbnails;
    const QString privateFile = privateDir.path() + QStringLiteral("/private.jpg");
    // The private file is a real picture, so a job that followed the local address could store it.
    // An empty folder at the end therefore cannot be put down to a file that would not decode.
    ASSERT_TRUE(QFile::copy(siteValue(QStringLiteral("www")) + QStringLiteral("/pictures/poster.jpg"), privateFile));
    auto worker = makeWorker(702);
    const ParseResult result = runParser(
        worker.get(), pageUrl(server, QStringLiteral("Private"), {QUrl::fromLocalFile(privateFile).toString()}),
        QString(), thumbnails.path() + QLatin1Char('/'));
    ASSERT_EQ(result.videos.size(), 1);
    // The report and the folder are checked separately, since a copy could be made without being
    // reported, or reported without being there.
    EXPECT_TRUE(result.videos[0].thumbnail.isEmpty()) << result.videos[0].thumbnail.toStdString();
    EXPECT_TRUE(folderEntries(thumbnails.path()).isEmpty()) << folderEntries(thumbnails.path()).join(' ').toStdString();
}

TEST(ThumbnailJob, StalledPostersShareOneJobDeadline)
{
    // Four posters that trickle a byte a second: each fetch meets its own
    // 30 s deadline and the job's 60 s for all of them ends the rest.
    ThumbServer server;
    QTemporaryDir thumbnails;
    QStringList posters;
    // The number makes each address different, so the four posters are four separate fetches. Two
    // of them running to their own 30 s limit use up the shared 60 s.
    for (int n = 0; n < 4; ++n)
        posters << server.url(QStringLiteral("/trickle?every=1&n=%1").arg(n));
    auto worker = makeWorker(703);
    QElapsedTimer timer;
    timer.start();
    const ParseResult result = runParser(worker.get(), pageUrl(server, QStringLiteral("Stalled"), posters), QString(),
                                         thumbnails.path() + QLatin1Char('/'));
    // Covers the whole run, parsing the page included, so the 100 s bound below leaves 40 s beyond
    // the job's 60 s for everything else.
    const qint64 elapsed = timer.elapsed();
    // Running out of time still ends in one normal report that lists all four videos, only without
    // thumbnails.
    EXPECT_EQ(result.reports, 1);
    ASSERT_EQ(result.videos.size(), 4);
    for (const ParsedVideo &video : result.videos)
        EXPECT_TRUE(video.thumbnail.isEmpty()) << video.thumbnail.toStdString();
    EXPECT_TRUE(folderEntries(thumbnails.path()).isEmpty()) << folderEntries(thumbnails.path()).join(' ').toStdString();
    // Coarse: the four fetches one after another would take 120 s or more.
    EXPECT_LT(elapsed, 100000);
}

TEST(ThumbnailJob, WorkersParsingOnePageAtOnceReportWholeFiles)
{
    // Every job stores the same title's thumbnail; each report, checked in
    // the callback, must name a whole file.
    constexpr int kWorkers = 50;
    QTemporaryDir thumbnails;
    // All jobs are expected to end on this one name, and not to count on to (2), (3) and so forth.
    const QString expected = thumbnails.path() + QStringLiteral("/Reelsifttest:onevideo(1).jpg");
    // Each job lives on the heap, because its address is handed to the callback and must stay the
    // same while the vector grows.
    struct Job {
        std::unique_ptr<Reelsiftlib> worker;
        QString expected;
        // Atomic, so that the callback can count on whichever thread it runs.
        std::atomic<int> reports{0}, whole{0};
    };
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < kWorkers; ++i) {
        auto job = std::make_unique<Job>();
        job->expected = expected;
        job->worker = makeWorker(800 + i);
        job->worker->SetUrl(sitePage("html5"));
        job->worker->SetThumbnailsPath(thumbnails.path() + QLatin1Char('/'));
        // The lambda captures nothing and reaches its job through the user pointer, which stays
        // valid because the vector keeps the job until the test ends.
        job->worker->SetCallBackFunc(job.get(), [](void *user, ParserThreadWorkMode, int, void *data) {
            auto *j = static_cast<Job *>(user);
            ++j->reports;
            const MediaInfoList &list = *static_cast<MediaInfoList *>(data);
            // The size is tested first, so that at(0) is only reached with an entry there. The
            // file is read inside the callback, while other workers may still be storing the same
            // name.
            if (list.size() == 1 && list.at(0)->ThumbnailPath == j->expected
                && isWholeJpeg(list.at(0)->ThumbnailPath, QSize(320, 240)))
                ++j->whole;
        });
        jobs.push_back(std::move(job));
    }
    // Starting only after all workers are set up lets their runs overlap as much as possible.
    for (auto &job : jobs)
        job->worker->start();
    int reports = 0, whole = 0;
    for (auto &job : jobs) {
        // A job's counters are read only after the wait for it, when its callback has had its
        // turn.
        EXPECT_TRUE(job->worker->wait(300000));
        reports += job->reports;
        whole += job->whole;
    }
    // Fewer reports than workers means a silent job, more means one that reported twice. The
    // second total drops for a wrong path or an incomplete picture.
    EXPECT_EQ(reports, kWorkers);
    EXPECT_EQ(whole, kWorkers);
    EXPECT_EQ(folderEntries(thumbnails.path()), QStringList({QStringLiteral("Reelsifttest:onevideo(1).jpg")}));
}
