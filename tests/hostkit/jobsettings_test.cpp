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

// The line must match the log character for character, so the JSON has no spaces. Both values go
// in with one arg() call, which replaces them in a single pass; a percent sign in the path is
// therefore not taken for a placeholder.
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
    // start() only sets the job going; records, calls and log lines are read after it has ended.
    ASSERT_TRUE(waitForFinished(&job));
    EXPECT_EQ(job.records().size(), 1);
    // An engine older than its JavaScript runtimes runs none.
    const bool runs = !packedEngineJsRuntimes().isEmpty();
    EXPECT_EQ(runtimeCalls(folder.path()), runs ? QStringList{QStringLiteral("deno --version")} : QStringList());
    // The options line is expected whether or not the engine can run the runtime, since the
    // setting is handed over in both cases.
    EXPECT_TRUE(HostSession::logLines().contains(engineOptionsLine(QStringLiteral("deno"), deno)));
}

// There is no audio address, so this is a single stream that needs no merge. The runtime's path
// lies in a fresh temporary folder, so the log line looked for cannot stem from another test's
// job.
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

// The program is named but never created. The refusal comes back from start() itself, so there is
// nothing to wait for, and the reason repeats the setting in full so that the user can see which
// one was meant.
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
    // A refused start must leave the job idle, not half started.
    EXPECT_FALSE(download.isRunning());
    EXPECT_EQ(download.startFailure(), QStringLiteral("the library refused the JavaScript runtime ") + missing);
}

TEST(JobSettings, OptionsReachTheJobAndTheJobsOwnOutcomeComesBack)
{
    QTemporaryDir folder;
    const QString cookies = folder.filePath(QStringLiteral("cookies.txt"));
    // The fields of a cookie line are separated by tabs, which must stay tabs; an expiry of 0
    // marks a session cookie.
    writeWholeFile(cookies, QByteArray("# Netscape HTTP Cookie File\n"
                                       "127.0.0.1\tFALSE\t/\tFALSE\t0\treelsift_member\tyes\n"));
    const JobSettings members{QString(),
                              {{QStringLiteral("cookies-file"), cookies},
                               {QStringLiteral("header"), QStringLiteral("Authorization: Bearer kit-secret")}}};
    ParserJob allowed(HostSession::engine());
    ASSERT_TRUE(allowed.start({sitePage("members"), QString(), folder.path() + QLatin1Char('/'), 0, members}));
    ASSERT_TRUE(waitForFinished(&allowed));
    ParserJob refused(HostSession::engine());
    // The same page on the same engine, after the job that was let in: the 403 shows that the page
    // needs the options and that those of one job do not carry over to the next.
    ASSERT_TRUE(refused.start({sitePage("members"), QString(), folder.path() + QLatin1Char('/'), 0, {}}));
    ASSERT_TRUE(waitForFinished(&refused));

    EXPECT_EQ(allowed.records().size(), 1);
    EXPECT_EQ(allowed.outcome().error, JobError::None);
    EXPECT_TRUE(allowed.infoDocument().contains("\"title\""));
    EXPECT_TRUE(refused.records().isEmpty());
    EXPECT_EQ(refused.outcome().error, JobError::HttpStatus);
    EXPECT_EQ(refused.outcome().httpStatus, 403);
    EXPECT_EQ(refused.failureReason(), QStringLiteral("the server answered HTTP 403 Forbidden"));
    EXPECT_TRUE(refused.infoDocument().isEmpty());
    // The lines are joined so that the checks below cover the whole log. Both are needed: the
    // first shows that the header was logged at all, the second that its value appears nowhere.
    const QString log = HostSession::logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QLatin1String("\"Authorization\":\"***\""))) << "the header is shown redacted";
    EXPECT_FALSE(log.contains(QLatin1String("kit-secret")));

    ParserJob bad(HostSession::engine());
    // A header without a colon cannot be split into name and value, so the reason describes the
    // fault and quotes none of the text, which may hold a credential.
    EXPECT_FALSE(bad.start({sitePage("html5"), QString(), folder.path() + QLatin1Char('/'), 0,
                            {QString(), {{QStringLiteral("header"), QStringLiteral("Cookie kit-secret")}}}}));
    EXPECT_EQ(bad.startFailure(), QStringLiteral("the library refused the header option without \"Name: value\""));
    ParserJob badValue(HostSession::engine());
    // A line break in the value would end the header early. Here the name can be told apart, so
    // the reason shows it and masks the value.
    EXPECT_FALSE(badValue.start({sitePage("html5"), QString(), folder.path() + QLatin1Char('/'), 0,
                                 {QString(), {{QStringLiteral("header"), QStringLiteral("Cookie: a\nb")}}}}));
    EXPECT_EQ(badValue.startFailure(), QStringLiteral("the library refused the header option Cookie: ***"));
}
