// The interpreter's start as a host process sees it: a start that cannot
// succeed must leave the host running with no worker to create.

#include "testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the probe did; a probe that did not end in time counts as crashed.
ProgramRun runProbe(const QProcessEnvironment &environment, const QString &logFolder)
{
    const ProgramRun run = runProgram(QStringLiteral("./interpreter_probe"), {logFolder}, environment);
    return run.finished ? run : ProgramRun();
}

} // namespace

TEST(InterpreterStart, FailedStartLeavesHostRunningWithoutWorkers)
{
    QTemporaryDir emptyHome;
    QTemporaryDir logs;
    ASSERT_TRUE(emptyHome.isValid() && logs.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONHOME"), emptyHome.path());

    const ProgramRun run = runProbe(environment, logs.path() + QLatin1Char('/'));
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

    const ProgramRun run = runProbe(environment, logs.path() + QLatin1Char('/'));
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QLatin1String("creat=worker"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("report mode=0 records=0\nreports=1\nfinalized")))
        << run.output.toStdString();
}
