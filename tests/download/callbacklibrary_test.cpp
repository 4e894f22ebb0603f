// Downloads whose callback library is missing or does not have the function.

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    QString output;
    QStringList log;
};

ProbeRun runProbe(const QString &callbackLibrary)
{
    QTemporaryDir logs;
    QTemporaryDir destination;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/download_probe"),
                {logs.path() + QLatin1Char('/'), callbackLibrary, siteUrl(siteValue(QStringLiteral("clip_mp4"))),
                 destination.path()});
    EXPECT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ProbeRun run;
    run.output = QString::fromUtf8(probe.readAllStandardOutput());
    const QStringList files = QDir(logs.path()).entryList({QStringLiteral("*.log")});
    if (!files.isEmpty())
        run.log = QString::fromUtf8(readWholeFile(logs.filePath(files.first()))).split(QLatin1Char('\n'));
    return run;
}

} // namespace

TEST(CallbackLibrary, MissingLibraryFailsBeforeTheDownload)
{
    const ProbeRun run = runProbe(QStringLiteral("-"));
    EXPECT_TRUE(run.output.contains(QLatin1String("final status=2\nfinalized"))) << run.output.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("PyObject_Call")));
    EXPECT_FALSE(run.log.contains(QStringLiteral("PyObject_CallMethod")));
    EXPECT_TRUE(run.log.filter(QLatin1String("result")).isEmpty()) << run.log.join(QLatin1Char('\n')).toStdString();
}

TEST(CallbackLibrary, LibraryWithoutTheFunctionFailsTheDownload)
{
    const ProbeRun run =
        runProbe(QCoreApplication::applicationDirPath() + QStringLiteral("/wrongcallback/libDownloadCallback.so"));
    EXPECT_TRUE(run.output.contains(QLatin1String("final status=2\nfinalized"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("PythonDownloadCallback"))) << "the script prints its traceback";
    EXPECT_TRUE(run.log.contains(QStringLiteral("******** down fail ********* result")))
        << run.log.join(QLatin1Char('\n')).toStdString();
}
