// The kit's jobs hand their settings to the library: a JavaScript runtime
// reaches the engine of a parser job and goes with a download job, and one
// that the library refuses keeps the job from starting, saying why.

#include "hostsession.h"
#include "testsupport.h"

#include "downloadjob.h"
#include "parserjob.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString engineOptionsLine(const QString &key, const QString &path)
{
    return QStringLiteral("engine options:{\"js_runtimes\":{\"%1\":{\"path\":\"%2\"}}}").arg(key, path);
}

} // namespace

TEST(JobSettings, ParserJobsGiveTheRuntimeToTheEngine)
{
    QTemporaryDir folder;
    const QString deno = writeRuntimeStandIn(folder.path(), QStringLiteral("deno"), "deno 2.3.1");
    ParserJob job(HostSession::engine());
    ASSERT_TRUE(job.start({sitePage("html5"), QString(), folder.path() + QLatin1Char('/'), 0,
                           {QStringLiteral("deno:") + deno}}));
    ASSERT_TRUE(waitForFinished(&job));
    EXPECT_EQ(job.records().size(), 1);
    // An engine older than its JavaScript runtimes runs none.
    const bool runs = !packedEngineJsRuntimes().isEmpty();
    EXPECT_EQ(runtimeCalls(folder.path()), runs ? QStringList{QStringLiteral("deno --version")} : QStringList());
    EXPECT_TRUE(HostSession::logLines().contains(engineOptionsLine(QStringLiteral("deno"), deno)));
}

TEST(JobSettings, DownloadJobsTakeTheRuntimeToo)
{
    QTemporaryDir folder;
    const QString bun = writeRuntimeStandIn(folder.path(), QStringLiteral("bun"), "1.2.11");
    DownloadParameter parameter;
    parameter.VideoUrl = sitePage("clip_mp4");
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = folder.path() + QLatin1Char('/');
    parameter.FileName = QStringLiteral("Clip");
    DownloadJob job(HostSession::engine());
    ASSERT_TRUE(job.start(parameter, {QStringLiteral("bun:") + bun}));
    ASSERT_TRUE(waitForFinished(&job));
    EXPECT_EQ(job.outcome(), DownloadSuccess);
    EXPECT_TRUE(HostSession::logLines().contains(engineOptionsLine(QStringLiteral("bun"), bun)));
}

TEST(JobSettings, ARefusedRuntimeKeepsTheJobsFromStarting)
{
    QTemporaryDir folder;
    const QString missing = QStringLiteral("node:") + folder.filePath(QStringLiteral("node"));
    ParserJob parser(HostSession::engine());
    EXPECT_FALSE(parser.start({sitePage("html5"), QString(), folder.path() + QLatin1Char('/'), 0, {missing}}));
    EXPECT_EQ(parser.startFailure(), QStringLiteral("the library refused the JavaScript runtime ") + missing);
    DownloadJob download(HostSession::engine());
    DownloadParameter parameter;
    parameter.VideoUrl = sitePage("clip_mp4");
    parameter.DestPath = folder.path() + QLatin1Char('/');
    EXPECT_FALSE(download.start(parameter, {missing}));
    EXPECT_FALSE(download.isRunning());
    EXPECT_EQ(download.startFailure(), QStringLiteral("the library refused the JavaScript runtime ") + missing);
}
