// The kit's mirrors of the library's own rules, compared with what the real
// library does: the files a download writes, the container a pair's streams
// would be merged into, the log file's name, a playlist entry's title.

#include "hostsession.h"
#include "testsupport.h"

#include "downloadjob.h"
#include "downloadplan.h"
#include "enginesession.h"
#include "libraryrules.h"
#include "parserjob.h"
#include "renditionchoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs a parser job to its end and returns its records. The checks are EXPECT because ASSERT
// returns without a value and so works only in void functions; after a failure the callers still
// get a list and must check its size before using it.
QList<VideoRecord> parse(const QString &url, const QString &thumbnails)
{
    ParserJob job(HostSession::engine());
    EXPECT_TRUE(job.start({url, QString(), thumbnails, 0}));
    EXPECT_TRUE(waitForFinished(&job)) << "parser job did not end";
    return job.records();
}

} // namespace

TEST(LibraryRules, StreamFilesAreWhereTheLibraryWritesThem)
{
    QTemporaryDir thumbnails;
    for (const char *page : {"html5", "dash"}) {
        const QList<VideoRecord> records = parse(sitePage(page), thumbnails.path() + QLatin1Char('/'));
        ASSERT_EQ(records.size(), 1) << page;
        QString error;
        const std::optional<Rendition> rendition = chooseRendition(records.first(), -1, &error);
        ASSERT_TRUE(rendition) << page << ": " << error.toStdString();
        // The two pages cover both shapes of a plan: "html5" gives one stream, "dash" a separate
        // video and audio.
        EXPECT_EQ(rendition->audio.has_value(), qstrcmp(page, "dash") == 0) << page;

        // A new folder for each page, so that what is found in it was written by this download
        // alone.
        QTemporaryDir out;
        const DownloadPlan plan = planDownload(*rendition, out.path() + QLatin1Char('/'), QStringLiteral("Clip"),
                                               QString(), QString());
        DownloadJob job(HostSession::engine());
        // The job gets the plan's own parameter, so the predicted paths and the library's work
        // start from the same values.
        ASSERT_TRUE(job.start(plan.parameter));
        ASSERT_TRUE(waitForFinished(&job)) << page;
        EXPECT_EQ(job.outcome(), DownloadSuccess) << page;

        QStringList written;
        // entryList sorts by name, which puts Clip0 before Clip1 as in streamFiles. The whole
        // lists are compared, so a leftover or an extra file fails the test as well as a missing
        // one.
        for (const QString &name : QDir(out.path()).entryList(QDir::Files))
            written << out.filePath(name);
        EXPECT_EQ(written, plan.streamFiles) << page;
    }
}

TEST(LibraryRules, MergeContainerIsTheScripts)
{
    const char *const pairs[][2] = {{"mp4", "m4a"}, {"m4v", "mp3"}, {"webm", "webm"}, {"webm", "m4a"},
                                    {"mp4", "webm"}, {"flv", "aac"}, {"ismv", "isma"}, {"mkv", "mkv"}};
    // With -c, argv[0] is "-c" itself, so the library's path is argv[1] and the extensions follow
    // from argv[2], video and audio in turn. Python can import from a file on its path when that
    // file reads as a zip archive, which is how the module is found in the library.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("import sys; sys.path.insert(0, sys.argv[1]); import Reelsift\n"
                                         "for v, a in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                                         "    print(Reelsift.compatible_formats(v, a))"),
                          QCoreApplication::applicationDirPath() + QStringLiteral("/libReelsiftlib.so")};
    for (const auto &pair : pairs)
        arguments << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
    QProcess python;
    python.start(QStringLiteral(REELSIFT_PYTHON), arguments);
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList answers =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The answers are matched to the pairs by position. An empty answer would be skipped in the
    // split and shift the rest, which this count catches before any are compared.
    ASSERT_EQ(answers.size(), int(std::size(pairs)));
    for (int n = 0; n < answers.size(); ++n)
        EXPECT_EQ(mergedExtension(QString::fromLatin1(pairs[n][0]), QString::fromLatin1(pairs[n][1])), answers.at(n))
            << pairs[n][0] << "+" << pairs[n][1];
}

TEST(LibraryRules, LogFileIsTheOneTheLibraryWrites)
{
    QTemporaryDir thumbnails;
    // The name is taken before the parse, so it is a prediction and not read back from a file this
    // job wrote.
    const QString expected = HostSession::engine().logFile();
    parse(sitePage("html5"), thumbnails.path() + QLatin1Char('/'));
    EXPECT_EQ(expected, logFileName(HostSession::logFolder(), QDate::currentDate()));
    EXPECT_TRUE(QFile::exists(expected)) << expected.toStdString();
    const QStringList logs = QDir(HostSession::logFolder()).entryList({QStringLiteral("*.log")}, QDir::Files);
    // Exactly one log may exist: had the library chosen another name, a second file would show up
    // here.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(QFileInfo(expected).fileName(), logs.first());
}

TEST(LibraryRules, PlaylistTitlesLoseTheLibrarysPrefix)
{
    QTemporaryDir thumbnails;
    const QList<VideoRecord> records = parse(sitePage("two_videos"), thumbnails.path() + QLatin1Char('/'));
    // Both records are indexed below, so the test stops here if the playlist gave fewer.
    ASSERT_EQ(records.size(), 2);
    const QString title = siteValue(QStringLiteral("two_videos_title"));
    for (int n = 0; n < 2; ++n) {
        // Without this check the test would also pass if the library added no prefix, since such a
        // title goes through titleWithoutEntryPrefix unchanged.
        EXPECT_NE(records.at(n).title, titleWithoutEntryPrefix(records.at(n).title)) << "the library adds a prefix";
        // What remains is the entry's own title, numbered from 1: the record at index 0 ends in
        // "(1)". That number belongs to the title and must survive.
        EXPECT_EQ(titleWithoutEntryPrefix(records.at(n).title), QStringLiteral("%1 (%2)").arg(title).arg(n + 1));
    }
}
