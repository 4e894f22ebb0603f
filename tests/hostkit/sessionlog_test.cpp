// The log file that the kit's session names in its messages is the one the
// library writes, and the engine's lines go there too, when the local date
// moves on while the host runs. Time zones twenty-six hours apart stand in for
// midnight: at any moment the date in the east is a day or two after the one
// in the west.

#include "testsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kWest = QStringLiteral("zone=WEST+12");
const QString kEast = QStringLiteral("zone=EAST-14");

QDate westDate()
{
    return QDateTime::currentDateTimeUtc().addSecs(-12 * 3600).date();
}

QDate eastDate()
{
    return QDateTime::currentDateTimeUtc().addSecs(14 * 3600).date();
}

QString logName(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("_Reelsiftlib.log");
}

struct SessionRun {
    ProgramRun program;
    QString folder;
    QStringList logs;
    // What the probe noted: the file the session named, its failure message.
    QString shownFile;
    QString message;
};

// Runs the probe in the library's folder with `steps`, logging to `logs`.
SessionRun runSession(const QTemporaryDir &logs, const QStringList &steps)
{
    SessionRun run;
    run.folder = logs.path() + QLatin1Char('/');
    const QString folder = QCoreApplication::applicationDirPath();
    run.program = runProgram(folder + QStringLiteral("/sessionlog_probe"), QStringList{run.folder} + steps,
                             QProcessEnvironment::systemEnvironment(), folder, 180000);
    run.logs = QDir(logs.path()).entryList({QStringLiteral("*.log")}, QDir::Files);
    for (const QString &line : run.program.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("file=")))
            run.shownFile = line.mid(5);
        else if (line.startsWith(QLatin1String("message=")))
            run.message = line.mid(8);
    }
    return run;
}

// Whether the log holds the begin line of job `identify` and a line the
// engine printed about the missing page.
// The run ended well and its folder holds one log, named for `before` or
// `after` (the date may move on while it runs), which is the file the session
// showed; returns its path.
QString onlyShownLog(const SessionRun &run, const QDate &before, const QDate &after)
{
    EXPECT_TRUE(run.program.finished);
    EXPECT_EQ(run.program.exitCode, 0) << run.program.errors.toStdString();
    if (run.logs.size() != 1) {
        ADD_FAILURE() << "logs: " << run.logs.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    EXPECT_TRUE(run.logs.first() == logName(before) || run.logs.first() == logName(after)) << run.logs.first().toStdString();
    const QString file = run.folder + QLatin1Char('/') + run.logs.first();
    EXPECT_EQ(run.shownFile.toStdString(), file.toStdString());
    EXPECT_TRUE(run.message.endsWith(QStringLiteral("(library log: %1)").arg(file))) << run.message.toStdString();
    return file;
}

void expectJobAndEngineLines(const QString &file, int identify)
{
    const QStringList lines = QString::fromUtf8(readWholeFile(file)).split(QLatin1Char('\n'));
    const QString begin = QStringLiteral("%1=====ParserMode").arg(identify);
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^") + begin + QStringLiteral(".*begin"))).isEmpty())
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^engine: ERROR: .*404"))).isEmpty())
        << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(SessionLog, LogOpenedYesterdayIsTheOneNamed)
{
    QTemporaryDir logs;
    const QDate before = westDate();
    const SessionRun run = runSession(logs, {kWest, QStringLiteral("session"), QStringLiteral("job=") + sitePage("cannot"),
                                             kEast, QStringLiteral("job=") + sitePage("missing_page"),
                                             QStringLiteral("show")});
    const QDate after = westDate();

    // One file, the day's of the first job, which the later job and the engine wrote to.
    const QString file = onlyShownLog(run, before, after);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(run.message.startsWith(QLatin1String("it failed: "))) << run.message.toStdString();
    expectJobAndEngineLines(file, 2);
}

TEST(SessionLog, FirstJobAfterMidnightNamesItsDaysFile)
{
    // The session begins on one day and its first worker opens the log on the next.
    QTemporaryDir logs;
    const QDate before = eastDate();
    const SessionRun run = runSession(logs, {kWest, QStringLiteral("session"), kEast,
                                             QStringLiteral("job=") + sitePage("missing_page"), QStringLiteral("show")});
    const QDate after = eastDate();

    const QString file = onlyShownLog(run, before, after);
    ASSERT_FALSE(file.isEmpty());
    expectJobAndEngineLines(file, 1);
}
