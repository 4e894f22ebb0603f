#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

QJsonObject testSite()
{
    const QString dir = qEnvironmentVariable("REELSIFT_TEST_SITE");
    const QJsonObject site = QJsonDocument::fromJson(readWholeFile(dir + QStringLiteral("/site.json"))).object();
    EXPECT_FALSE(site.isEmpty()) << "test site not running; description expected in " << dir.toStdString();
    return site;
}

QString siteValue(const QString &key)
{
    return testSite().value(key).toString();
}

QString siteUrl(const QString &path)
{
    return siteValue(QStringLiteral("base")) + path;
}

// Looks up twice: `key` gives a path, which then goes behind the site's base address. An unknown
// key gives an empty path and so the bare base address.
QString sitePage(const char *key)
{
    return siteUrl(siteValue(QString::fromLatin1(key)));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test is marked failed but runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QString writeRuntimeStandIn(const QString &folder, const QString &name, const QByteArray &versionText)
{
    const QString path = folder + QLatin1Char('/') + name;
    // The script takes its name and folder from $0: /tmp/x/node run with --version appends "node
    // --version" to /tmp/x/calls. The quotes around EOF keep the shell from expanding anything in
    // `versionText`.
    writeWholeFile(path, QByteArray("#!/bin/sh\n"
                                    "printf '%s %s\\n' \"${0##*/}\" \"$*\" >> \"${0%/*}/calls\"\n"
                                    "cat <<'EOF'\n")
                             + versionText + QByteArray("\nEOF\n"));
    EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    return path;
}

QStringList runtimeCalls(const QString &folder)
{
    return QString::fromUtf8(readWholeFile(folder + QStringLiteral("/calls"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList packedEngineJsRuntimes()
{
    // Filled on the first call only, so Python starts once per test process. An engine without the
    // registry prints an empty line, which splits into an empty list.
    static const QStringList keys = [] {
        const ProgramRun run = runProgram(
            QStringLiteral(REELSIFT_PYTHON),
            {QStringLiteral("-I"), QStringLiteral("-c"),
             QStringLiteral("import sys; sys.path.insert(0, sys.argv[1]); import ReelsiftDll\n"
                            "try:\n"
                            "    from ReelsiftDll.globals import supported_js_runtimes\n"
                            "except ImportError:\n"
                            "    supported_js_runtimes = None\n"
                            "print(' '.join(sorted(supported_js_runtimes.value if supported_js_runtimes else ())))"),
             QCoreApplication::applicationDirPath() + QStringLiteral("/libReelsiftlib.so")},
            QProcessEnvironment(), QCoreApplication::applicationDirPath());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        return run.output.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }();
    return keys;
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      const QString &workingFolder, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // Also reached when the program could not be started. After a kill, the second wait lets the
    // process end before its exit code and remaining output are read.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList logFileLines(const QString &folder)
{
    // entryList() sorts by name, so "first" means first by name, not oldest.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.log")});
    if (files.isEmpty())
        return {};
    return QString::fromUtf8(readWholeFile(folder + QLatin1Char('/') + files.first())).split(QLatin1Char('\n'));
}
