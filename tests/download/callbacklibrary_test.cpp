// The callback library comes with the library: a host that only links the
// library downloads; a library folder whose callback library lacks the
// function fails the download; one without it does not load at all.

#include "testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun : ProgramRun {
    QStringList log;
    QByteArray downloaded;
};

QString outputFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Runs the probe with the library found in `libraryFolder`: the build's own
// folder through the probe's run path, any other through LD_LIBRARY_PATH,
// which the dynamic loader searches first.
ProbeRun runProbe(const QString &libraryFolder)
{
    QTemporaryDir logs;
    QTemporaryDir destination;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    if (libraryFolder != outputFolder())
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryFolder);
    ProbeRun run;
    static_cast<ProgramRun &>(run) = runProgram(
        outputFolder() + QStringLiteral("/download_probe"),
        {logs.path() + QLatin1Char('/'), siteUrl(siteValue(QStringLiteral("clip_mp4"))), destination.path()},
        environment, libraryFolder);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    run.log = logFileLines(logs.path());
    run.downloaded = readWholeFile(destination.filePath(QStringLiteral("Clip.mp4")));
    return run;
}

// A library folder holding a copy of the library and, unless null, of `callbackLibrary`.
void fillLibraryFolder(const QTemporaryDir &folder, const QString &callbackLibrary)
{
    ASSERT_TRUE(QFile::copy(outputFolder() + QStringLiteral("/libReelsiftlib.so"),
                            folder.filePath(QStringLiteral("libReelsiftlib.so"))));
    if (!callbackLibrary.isNull()) {
        ASSERT_TRUE(QFile::copy(callbackLibrary, folder.filePath(QStringLiteral("libDownloadCallback.so"))));
    }
}

} // namespace

TEST(CallbackLibrary, HostThatOnlyLinksTheLibraryDownloads)
{
    const ProbeRun run = runProbe(outputFolder());
    EXPECT_TRUE(run.output.contains(QLatin1String("final status=3\nfinalized"))) << run.output.toStdString();
    EXPECT_EQ(QCryptographicHash::hash(run.downloaded, QCryptographicHash::Sha256).toHex(),
              siteValue(QStringLiteral("clip_mp4_sha256")).toLatin1());
}

TEST(CallbackLibrary, MissingLibraryKeepsTheHostFromLoading)
{
    QTemporaryDir folder;
    fillLibraryFolder(folder, QString());
    const ProbeRun run = runProbe(folder.path());
    EXPECT_EQ(run.exitCode, 127) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains(QLatin1String("libDownloadCallback.so"))) << run.errors.toStdString();
    EXPECT_TRUE(run.output.isEmpty());
}

TEST(CallbackLibrary, LibraryWithoutTheFunctionFailsTheDownload)
{
    QTemporaryDir folder;
    fillLibraryFolder(folder, outputFolder() + QStringLiteral("/wrongcallback/libDownloadCallback.so"));
    const ProbeRun run = runProbe(folder.path());
    EXPECT_TRUE(run.output.contains(QLatin1String("final status=2\nfinalized"))) << run.output.toStdString();
    EXPECT_TRUE(run.log.join(QLatin1Char('\n')).contains(QLatin1String("PythonDownloadCallback")))
        << "the script's traceback goes to the log";
    EXPECT_FALSE(run.output.contains(QLatin1String("PythonDownloadCallback"))) << "and not to the host's output";
    EXPECT_FALSE(run.errors.contains(QLatin1String("PythonDownloadCallback"))) << "nor to its error stream";
    EXPECT_TRUE(run.log.contains(QStringLiteral("******** down fail ********* result")))
        << run.log.join(QLatin1Char('\n')).toStdString();
}
