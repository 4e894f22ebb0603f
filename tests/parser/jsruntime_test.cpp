// A JavaScript runtime named for a worker's jobs reaches the real engine:
// stand-ins for the runtimes record how the engine runs them, and the job's
// output says what the engine found; the runtime stays with its worker. An
// engine older than its JavaScript runtimes takes the option and runs none.

#include "hostsession.h"
#include "reelsiftjob.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

const char kReport[] = "JS runtime for this job: ";
const char kNoRuntimes[] = "none; this engine runs no JavaScript runtime";

// Whether the packed engine runs JavaScript runtimes; when it does, its keys
// are the ones the library names.
bool engineRunsRuntimes()
{
    const QStringList keys = packedEngineJsRuntimes();
    if (!keys.isEmpty()) {
        EXPECT_EQ(keys, (QStringList{QStringLiteral("bun"), QStringLiteral("deno"), QStringLiteral("node"),
                                     QStringLiteral("quickjs")}));
    }
    return !keys.isEmpty();
}

// A probe's run with the lines its library logged.
struct ProbeRun : ProgramRun {
    QString log;
};

// Runs the parse probe with `steps`, logging into a folder of its own.
ProbeRun runProbe(const QStringList &steps)
{
    QTemporaryDir logs;
    ProbeRun run;
    static_cast<ProgramRun &>(run) = runProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/parse_probe"),
                                                QStringList{logs.path() + QLatin1Char('/')} + steps,
                                                QProcessEnvironment::systemEnvironment(), {}, 240000);
    run.log = logFileLines(logs.path()).join(QLatin1Char('\n'));
    return run;
}

QString option(const QString &value)
{
    return QStringLiteral("option=js-runtime=") + value;
}

QString parse(const char *page)
{
    return QStringLiteral("parse=") + sitePage(page);
}

// The job's lines on its runtime, as the script wrote them into the log.
QStringList reports(const QString &log)
{
    QStringList found;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QLatin1String(kReport));
        if (at >= 0)
            found.append(line.mid(at + int(sizeof kReport) - 1));
    }
    return found;
}

} // namespace

TEST(JsRuntime, EachRuntimeReachesTheEngine)
{
    QTemporaryDir folder;
    const QString node = writeRuntimeStandIn(folder.path(), QStringLiteral("node"), "v22.11.0");
    const QString deno = writeRuntimeStandIn(folder.path(), QStringLiteral("deno"),
                                             "deno 2.3.1 (stable, release, x86_64-unknown-linux-gnu)\nv8 13.7");
    const QString bun = writeRuntimeStandIn(folder.path(), QStringLiteral("bun"), "1.2.11");
    const QString qjs = writeRuntimeStandIn(folder.path(), QStringLiteral("qjs"),
                                            "QuickJS version 2024-01-13\nusage: qjs [options] [file [args]]");
    const QString old = writeRuntimeStandIn(folder.path(), QStringLiteral("nodejs"), "v18.19.0");
    const ProbeRun run = runProbe({option(node), parse("html5"), option(deno), parse("html5"), option(bun),
                                     parse("html5"), option(qjs), parse("html5"), option(old), parse("html5")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output.count(QLatin1String("option js-runtime: true\n")), 5) << run.output.toStdString();
    EXPECT_EQ(run.output.count(QLatin1String("report mode=0 records=1\n")), 5) << run.output.toStdString();
    if (!engineRunsRuntimes()) {
        EXPECT_TRUE(runtimeCalls(folder.path()).isEmpty());
        EXPECT_EQ(reports(run.log), QVector<QString>(5, QLatin1String(kNoRuntimes)).toList()) << run.output.toStdString();
        return;
    }
    // How the engine learns each runtime's version: quickjs has no --version.
    EXPECT_EQ(runtimeCalls(folder.path()),
              (QStringList{QStringLiteral("node --version"), QStringLiteral("deno --version"),
                           QStringLiteral("bun --version"), QStringLiteral("qjs --help"),
                           QStringLiteral("nodejs --version")}));
    EXPECT_EQ(reports(run.log),
              (QStringList{QStringLiteral("node 22.11.0 at ") + node, QStringLiteral("deno 2.3.1 at ") + deno,
                           QStringLiteral("bun 1.2.11 at ") + bun, QStringLiteral("quickjs 2024-01-13 at ") + qjs,
                           QStringLiteral("node 18.19.0 (unsupported) at ") + old}))
        << run.output.toStdString();
}

TEST(JsRuntime, ARefusedValueKeepsTheRuntimeAndAnEmptyOneClearsIt)
{
    QTemporaryDir folder;
    const QString node = writeRuntimeStandIn(folder.path(), QStringLiteral("node"), "v22.11.0");
    const QString broken = folder.filePath(QStringLiteral("broken/node"));
    const ProbeRun run = runProbe({option(node), option(broken), parse("clip_mp4"), option(QString()),
                                     parse("clip_mp4"), parse("html5")});
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.output.contains(QLatin1String("option js-runtime: true\noption js-runtime: false\n")))
        << run.output.toStdString();
    EXPECT_EQ(run.output.count(QLatin1String("report mode=0 records=1\n")), 3) << run.output.toStdString();
    // Only the first parse had the runtime.
    const bool runs = engineRunsRuntimes();
    EXPECT_EQ(runtimeCalls(folder.path()), runs ? QStringList{QStringLiteral("node --version")} : QStringList());
    EXPECT_EQ(reports(run.log), QStringList{runs ? QStringLiteral("node 22.11.0 at ") + node : QLatin1String(kNoRuntimes)})
        << run.output.toStdString();
}

TEST(JsRuntime, AProgramTheEngineCannotRunIsReported)
{
    QTemporaryDir folder;
    const QString failing = folder.filePath(QStringLiteral("deno"));
    writeWholeFile(failing, "#!/bin/sh\necho \"$*\" >> \"${0%/*}/calls\"\nexit 3\n");
    ASSERT_TRUE(QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ProbeRun run = runProbe({option(failing), parse("clip_mp4")});
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=1\n"))) << run.output.toStdString();
    const bool runs = engineRunsRuntimes();
    EXPECT_EQ(runtimeCalls(folder.path()), runs ? QStringList{QStringLiteral("--version")} : QStringList());
    EXPECT_EQ(reports(run.log), QStringList{runs ? QStringLiteral("none; the engine cannot run %1 as deno").arg(failing)
                                                    : QLatin1String(kNoRuntimes)})
        << run.output.toStdString();
}

TEST(JsRuntime, StaysWithTheWorkerItWasSetOn)
{
    QTemporaryDir folder;
    const QString node = writeRuntimeStandIn(folder.path(), QStringLiteral("node"), "v22.11.0");
    std::vector<std::unique_ptr<Reelsiftlib>> workers;
    for (int identify : {801, 802, 803})
        workers.push_back(makeWorker(identify));
    ASSERT_TRUE(SetJobOption(workers[0].get(), QStringLiteral("js-runtime"), node));

    // Three parses at once in the one interpreter, one of them with the runtime.
    const char *pages[] = {"html5", "html5", "two_videos"};
    std::vector<ParseResult> results(3);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] { results[i] = runParser(workers[i].get(), sitePage(pages[i])); });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(results[0].videos.size(), 1);
    EXPECT_EQ(results[1].videos.size(), 1);
    EXPECT_EQ(results[2].videos.size(), 2);
    // The next job of another worker, after the one with the runtime.
    EXPECT_EQ(runParser(workers[1].get(), sitePage("clip_mp4")).videos.size(), 1);

    EXPECT_EQ(runtimeCalls(folder.path()),
              engineRunsRuntimes() ? QStringList{QStringLiteral("node --version")} : QStringList());
    const QString engineOptions =
        QStringLiteral("engine options:{\"js_runtimes\":{\"node\":{\"path\":\"%1\"}}}").arg(node);
    // The lines of jobs at once interleave: only one job logged engine options.
    EXPECT_EQ(HostSession::logLines().filter(QLatin1String("engine options:")), QStringList{engineOptions});
}

TEST(JsRuntime, DownloadJobsTakeItToo)
{
    QTemporaryDir folder;
    const QString node = writeRuntimeStandIn(folder.path(), QStringLiteral("node"), "v22.11.0");
    auto worker = makeWorker(804);
    ASSERT_TRUE(SetJobOption(worker.get(), QStringLiteral("js-runtime"), node));
    DownloadParameter parameter;
    parameter.VideoUrl = sitePage("clip_mp4");
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = folder.path() + QLatin1Char('/');
    parameter.FileName = QStringLiteral("Clip");
    EXPECT_EQ(runDownload(worker.get(), parameter).final.Status, DownloadSuccess);
    EXPECT_EQ(readWholeFile(folder.filePath(QStringLiteral("Clip.mp4"))),
              readWholeFile(siteValue(QStringLiteral("www")) + siteValue(QStringLiteral("clip_mp4"))));
    const QStringList lines = HostSession::jobLines(804, "DownloadMode");
    EXPECT_TRUE(lines.contains(QStringLiteral("engine options:{\"js_runtimes\":{\"node\":{\"path\":\"%1\"}}}").arg(node)))
        << lines.join(QLatin1Char('\n')).toStdString();
}
