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

struct ProbeRun : ProgramRun {
    bool cacheWritten = false;
};

// What the probe did; a probe that did not end in time counts as crashed.
ProbeRun runProbe(const QString &mode, const QString &url)
{
    QTemporaryDir logs;
    QTemporaryDir cache;
    QTemporaryDir state;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    ProbeRun run;
    const ProgramRun program = runProgram(QStringLiteral("./warmup_probe"), {mode, url, logs.path()}, environment);
    if (!program.finished)
        return run;
    static_cast<ProgramRun &>(run) = program;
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
