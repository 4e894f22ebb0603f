// The interpreter's start as a host process sees it: a start that cannot
// succeed must leave the host running with no worker to create.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;
};

ProbeRun runProbe(const QProcessEnvironment &environment, const QString &logFolder)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral("./interpreter_probe"), {logFolder});
    ProbeRun run;
    if (!probe.waitForFinished(120000)) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitCode();
    run.exitStatus = probe.exitStatus();
    run.output = QString::fromUtf8(probe.readAllStandardOutput());
    return run;
}

} // namespace

TEST(InterpreterStart, FailedStartLeavesHostRunningWithoutWorkers)
{
    QTemporaryDir emptyHome;
    QTemporaryDir logs;
    ASSERT_TRUE(emptyHome.isValid() && logs.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONHOME"), emptyHome.path());

    const ProbeRun run = runProbe(environment, logs.path() + QLatin1Char('/'));
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QLatin1String("creat=null"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("finalized"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QLatin1String("report"))) << run.output.toStdString();
}

TEST(InterpreterStart, NormalStartRunsJobsAndShutsDownCleanly)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PYTHONHOME"));

    const ProbeRun run = runProbe(environment, logs.path() + QLatin1Char('/'));
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QLatin1String("creat=worker"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=0\nreports=1\nfinalized")))
        << run.output.toStdString();
}
