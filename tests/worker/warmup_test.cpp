// The warm start as a host that stays up uses it: a parser job started while
// the warm start still loads, one started after it, and a shutdown that comes
// before the warm start has ended all finish cleanly, with the job's records.

#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;
    bool cacheWritten = false;
};

ProbeRun runProbe(const QString &mode, const QString &url)
{
    QTemporaryDir logs;
    QTemporaryDir cache;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral("./warmup_probe"), {mode, url, logs.path()});
    ProbeRun run;
    if (!probe.waitForFinished(120000)) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitCode();
    run.exitStatus = probe.exitStatus();
    run.output = QString::fromUtf8(probe.readAllStandardOutput());
    run.cacheWritten = QFile::exists(cache.path() + QStringLiteral("/reelsift/engine.cache"));
    return run;
}

} // namespace

TEST(WarmStart, JobsAndShutdownFinishCleanlyWhateverTheWarmStartsProgress)
{
    struct Case {
        const char *mode;
        const char *output;
    };
    const Case cases[] = {
        {"job-now", "records=1\nfinalized\n"},
        {"job-later", "records=1\nfinalized\n"},
        {"finalize-now", "finalized\n"},
    };
    const QString url = sitePage("html5");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const ProbeRun run = runProbe(QString::fromLatin1(c.mode), url);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output.toStdString(), c.output);
        // Shutting down waits for the warm start, which writes the pattern cache.
        EXPECT_TRUE(run.cacheWritten);
    }
}
