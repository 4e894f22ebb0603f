// OpenLog keeps its state for the whole process, so every case here runs the
// log in a child process of its own (logchild.cpp) and inspects what it left.

#include "testsupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <iterator>

namespace {

constexpr qint64 kDay = 86400;
const QString kNull = QStringLiteral("-null-");

struct LogRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // The local dates just before and just after the run, between which the
    // child took the date of its file.
    QDate before;
    QDate after;
};

LogRun runLog(const QStringList &commands, const QString &workingFolder,
              const QString &program = QStringLiteral(LOG_CHILD_PATH))
{
    LogRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(commands);
    process.setWorkingDirectory(workingFolder);
    run.before = QDate::currentDate();
    process.start();
    const bool finished = process.waitForStarted(30000) && process.waitForFinished(120000);
    run.after = QDate::currentDate();
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList openCommand(const QString &name, const QString &folder, int days, int kind, int threshold)
{
    return {QStringLiteral("open"), name, folder, QString::number(days), QString::number(kind),
            QString::number(threshold)};
}

QStringList lineCommand(const QString &text)
{
    return {QStringLiteral("line"), text};
}

QString datedName(const QDate &date, const QString &name)
{
    return date.toString(QStringLiteral("yyyy_MM_dd_")) + name + QStringLiteral(".log");
}

// The day's file of `name` that the run made in `folder` (which ends in a
// separator, so the path has the log's doubled one), or empty.
QString dayFile(const LogRun &run, const QString &folder, const QString &name)
{
    for (const QDate &date : {run.before, run.after}) {
        const QString path = folder + QLatin1Char('/') + datedName(date, name);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void setLastWrite(const QString &path, qint64 seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

void writeOldLog(const QString &path, qint64 age)
{
    writeWholeFile(path, "old\n");
    setLastWrite(path, static_cast<qint64>(time(nullptr)) - age);
}

} // namespace

TEST(OpenLog, WritesTheDayFileInANewNestedFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/a/b/c/");

    const LogRun run = runLog(openCommand(QStringLiteral("Reelsiftlib"), folder, 5, 2, 0)
                                  + lineCommand(QStringLiteral("DestPath:/media/"))
                                  + lineCommand(QStringLiteral("second line")),
                              temp.path());

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.err, "opened 1 writer\n");
    EXPECT_TRUE(run.out.isEmpty());
    const QString file = dayFile(run, folder, QStringLiteral("Reelsiftlib"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(readWholeFile(file), "DestPath:/media/\nsecond line\n");
    EXPECT_EQ(entries(folder), QStringList{QFileInfo(file).fileName()});
}

TEST(OpenLog, FolderWithoutSeparatorHoldsTheFileDirectly)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/logs");

    const LogRun run = runLog(openCommand(QStringLiteral("Host"), folder, 5, 2, 0) + lineCommand(QStringLiteral("x")),
                              temp.path());

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString file = dayFile(run, folder + QLatin1Char('/'), QStringLiteral("Host"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(file).canonicalPath(), QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(readWholeFile(file), "x\n");
}

TEST(OpenLog, MissingNameGivesApp)
{
    for (const QString &name : {kNull, QString()}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString folder = temp.path() + QLatin1Char('/');

        const LogRun run = runLog(openCommand(name, folder, 5, 2, 0) + lineCommand(QStringLiteral("named")), temp.path());

        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QString file = dayFile(run, folder, QStringLiteral("APP"));
        ASSERT_FALSE(file.isEmpty()) << entries(folder).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(readWholeFile(file), "named\n");
        EXPECT_EQ(entries(folder).size(), 1);
    }
}

TEST(OpenLog, MissingFolderMeansLogBesideTheExecutable)
{
    for (const QString &folderText : {kNull, QString()}) {
        SCOPED_TRACE(folderText.toStdString());
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        // A copy of the child in a folder of its own, started from elsewhere,
        // shows that the folder follows the executable, not the current one.
        const QString bin = temp.path() + QStringLiteral("/bin");
        const QString work = temp.path() + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QDir().mkpath(work));
        const QString program = bin + QStringLiteral("/logchild");
        ASSERT_TRUE(QFile::copy(QStringLiteral(LOG_CHILD_PATH), program));

        const LogRun run = runLog(openCommand(QStringLiteral("Reelsiftlib"), folderText, 5, 2, 0)
                                      + lineCommand(QStringLiteral("beside")),
                                  work, program);

        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QString file = dayFile(run, bin + QStringLiteral("/log/"), QStringLiteral("Reelsiftlib"));
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(readWholeFile(file), "beside\n");
        EXPECT_TRUE(entries(work).isEmpty());
    }
}

TEST(OpenLog, DaysToKeepDecideWhichOldLogsGo)
{
    struct Case
    {
        int days;
        qint64 age;
        bool deleted;
    };
    // Ten minutes either side of a limit leave room for the child's start;
    // the exact limit is tested on RemoveOldLogsAt.
    const Case cases[] = {
        {5, 5 * kDay + 600, true},
        {5, 5 * kDay - 600, false},
        {0, 15 * kDay + 600, true},
        {0, 15 * kDay - 600, false},
        {0, 6 * kDay, false},
        {1, kDay + 600, true},
        {-1, 30 * 365 * kDay, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "days " << c.days << " age " << c.age);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString folder = temp.path() + QLatin1Char('/');
        const QString old = folder + QStringLiteral("2020_01_01_Reelsiftlib.log");
        writeOldLog(old, c.age);

        const LogRun run = runLog(openCommand(QStringLiteral("Reelsiftlib"), folder, c.days, 2, 0), temp.path());

        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(QFileInfo::exists(old), !c.deleted);
        EXPECT_FALSE(dayFile(run, folder, QStringLiteral("Reelsiftlib")).isEmpty());
    }
}

TEST(OpenLog, EveryOutputKindCreatesAndPrunesTheFolder)
{
    struct Case
    {
        int kind;
        bool toStandardOutput;
        bool toFile;
    };
    const Case cases[] = {
        {1, true, false}, {2, false, true}, {0, false, false}, {3, false, false}, {-1, false, false},
    };
    const QStringList lines = lineCommand(QStringLiteral("alpha")) + lineCommand(QStringLiteral("beta 100%"));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());

        // A folder that does not exist yet is created.
        const QString fresh = temp.path() + QStringLiteral("/fresh/logs/");
        LogRun run = runLog(openCommand(QStringLiteral("K"), fresh, 5, c.kind, 0) + lines, temp.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(QFileInfo(fresh).isDir());

        // An existing one is pruned.
        const QString folder = temp.path() + QStringLiteral("/existing/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString old = folder + QStringLiteral("2020_01_01_K.log");
        writeOldLog(old, 6 * kDay);
        run = runLog(openCommand(QStringLiteral("K"), folder, 5, c.kind, 0) + lines, temp.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_FALSE(QFileInfo::exists(old));

        EXPECT_EQ(run.out, c.toStandardOutput ? QByteArray("alpha\nbeta 100%\n") : QByteArray());
        EXPECT_EQ(run.err, c.toStandardOutput || c.toFile ? "opened 1 writer\n" : "opened 1 nowriter\n");
        const QString file = dayFile(run, folder, QStringLiteral("K"));
        if (c.toFile) {
            ASSERT_FALSE(file.isEmpty());
            EXPECT_EQ(readWholeFile(file), "alpha\nbeta 100%\n");
        } else {
            EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST(OpenLog, ThresholdDecidesWhetherWriteLogLinesAppear)
{
    struct Case
    {
        int threshold;
        bool written;
    };
    const Case cases[] = {{-7, true}, {-1, true}, {0, true}, {1, true}, {2, false}, {3, false}, {4, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString folder = temp.path() + QLatin1Char('/');

        const LogRun run = runLog(openCommand(QStringLiteral("T"), folder, 5, 2, c.threshold)
                                      + lineCommand(QStringLiteral("one")) + QStringList{QStringLiteral("number"), QStringLiteral("2")},
                                  temp.path());

        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QString file = dayFile(run, folder, QStringLiteral("T"));
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(readWholeFile(file), c.written ? QByteArray("one\nnumber 2 of lines\n") : QByteArray());
    }
}

TEST(OpenLog, SecondCallReturnsTheFirstManagerAndDoesNothingElse)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString first = temp.path() + QStringLiteral("/first/");
    // An existing folder with an old log, which a second pruning would delete.
    const QString existing = temp.path() + QStringLiteral("/existing/");
    ASSERT_TRUE(QDir().mkpath(existing));
    const QString old = existing + QStringLiteral("2020_01_01_Other.log");
    writeOldLog(old, 60 * kDay);
    // A missing folder, which a second opening would create.
    const QString missing = temp.path() + QStringLiteral("/missing/deeper/");

    const LogRun run = runLog(openCommand(QStringLiteral("Reelsiftlib"), first, 5, 2, 0)
                                  + lineCommand(QStringLiteral("before"))
                                  + openCommand(QStringLiteral("Other"), existing, 1, 2, 3)
                                  + openCommand(kNull, missing, 0, 1, -1)
                                  + lineCommand(QStringLiteral("after")),
                              temp.path());

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.err, "opened 1 writer\nopened 1 writer\nopened 1 writer\n");
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_EQ(entries(existing), QStringList{QFileInfo(old).fileName()});
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("/missing")));
    const QString file = dayFile(run, first, QStringLiteral("Reelsiftlib"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(readWholeFile(file), "before\nafter\n");
}

TEST(OpenLog, LinesBeforeTheFirstOpenAreDropped)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');

    const LogRun run = runLog(lineCommand(QStringLiteral("too early")) + openCommand(QStringLiteral("E"), folder, 5, 2, 0)
                                  + lineCommand(QStringLiteral("in time")),
                              temp.path());

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty());
    const QString file = dayFile(run, folder, QStringLiteral("E"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(readWholeFile(file), "in time\n");
}

TEST(OpenLog, MessagesAreWrittenAsFormatted)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');

    const LogRun run = runLog(openCommand(QStringLiteral("F"), folder, 5, 2, 0) + QStringList{QStringLiteral("empty")}
                                  + lineCommand(QStringLiteral("100% sure %s %d %%"))
                                  + QStringList{QStringLiteral("number"), QStringLiteral("42")}
                                  + lineCommand(QString()),
                              temp.path());

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString file = dayFile(run, folder, QStringLiteral("F"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(readWholeFile(file), "\n100% sure %s %d %%\nnumber 42 of lines\n\n");
}

TEST(OpenLog, OverlongMessagesAreCutToWholeCharacters)
{
    struct Case
    {
        QByteArray unit;
        int count;
    };
    const Case cases[] = {
        {"x", 20000},
        {"\xc3\xa9", 8000},                // é
        {"\xe2\x82\xac", 5000},            // €
        {"\xf0\x9f\x98\x80", 4000},        // U+1F600
    };
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');
    QStringList commands = openCommand(QStringLiteral("L"), folder, 5, 2, 0);
    for (const Case &c : cases)
        commands << QStringLiteral("repeat") << QString::fromLatin1(c.unit.toHex()) << QString::number(c.count);
    commands += lineCommand(QStringLiteral("after"));

    const LogRun run = runLog(commands, temp.path());

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString file = dayFile(run, folder, QStringLiteral("L"));
    ASSERT_FALSE(file.isEmpty());
    const QByteArray content = readWholeFile(file);
    ASSERT_TRUE(content.endsWith("\nafter\n"));
    const QList<QByteArray> lines = content.split('\n');
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.unit.toHex().toStdString());
        const QByteArray &line = lines[int(i)];
        const QByteArray message = c.unit.repeated(c.count);
        // 10240 bytes hold the message, the line feed and the zero.
        EXPECT_LE(line.size(), 10238);
        EXPECT_GT(line.size(), 10238 - c.unit.size());
        EXPECT_EQ(line.size() % c.unit.size(), 0);
        EXPECT_TRUE(message.startsWith(line));
    }
}

namespace {

// Time zones twenty-six hours apart: at any moment the local date in the
// east is a day or two after the one in the west.
const QString kWest = QStringLiteral("WEST+12");
const QString kEast = QStringLiteral("EAST-14");

QDate westDate()
{
    return QDateTime::currentDateTimeUtc().addSecs(-12 * 3600).date();
}

QStringList zoneCommand(const QString &zone)
{
    return {QStringLiteral("zone"), zone};
}

} // namespace

TEST(OpenLog, FileStaysTheOneOpenedWhenTheDateMovesOn)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');

    const QDate before = westDate();
    const LogRun run = runLog(zoneCommand(kWest) + openCommand(QStringLiteral("Reelsiftlib"), folder, 5, 2, 0)
                                  + lineCommand(QStringLiteral("yesterday")) + zoneCommand(kEast)
                                  + lineCommand(QStringLiteral("today")) + QStringList{QStringLiteral("path")},
                              temp.path());
    const QDate after = westDate();

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QStringList names = entries(folder);
    ASSERT_EQ(names.size(), 1) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.first() == datedName(before, QStringLiteral("Reelsiftlib"))
                || names.first() == datedName(after, QStringLiteral("Reelsiftlib")))
        << names.first().toStdString();
    // Spelled as the log composes it, with its own separator after the folder's.
    const QString file = folder + QLatin1Char('/') + names.first();
    EXPECT_EQ(readWholeFile(file), "yesterday\ntoday\n");
    EXPECT_EQ(run.err, "opened 1 writer\npath " + QFile::encodeName(file) + "\n");
}

TEST(OpenLog, PathIsEmptyWithoutAnOpenFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QStringList path{QStringLiteral("path")};

    const LogRun printing = runLog(path + openCommand(QStringLiteral("L"), temp.path() + QStringLiteral("/out/"), 5, 1, 0) + path,
                                   temp.path());
    ASSERT_EQ(printing.exitCode, 0) << printing.err.constData();
    EXPECT_EQ(printing.err, "path \nopened 1 writer\npath \n");

    // A regular file where a folder level should be: the day file cannot open.
    writeWholeFile(temp.filePath(QStringLiteral("plain")), "x");
    const LogRun unopened = runLog(openCommand(QStringLiteral("L"), temp.path() + QStringLiteral("/plain/logs/"), 5, 2, 0) + path,
                                   temp.path());
    ASSERT_EQ(unopened.exitCode, 0) << unopened.err.constData();
    EXPECT_EQ(unopened.err, "opened 1 writer\npath \n");
}
