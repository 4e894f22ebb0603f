#include "enginecommand.h"

#include "console.h"
#include "engineversion.h"
#include "exitcodes.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// The archive builder that the library carries, run by the interpreter whose
// library is embedded (the new bytecode must be that interpreter's). It
// builds the new archive, checks it in a fresh process and renames the new
// file over the old one, or leaves the old one as it was.
const char *const kReplace =
    "import sys\n"
    "library, source = sys.argv[1], sys.argv[2]\n"
    "sys.path.insert(0, library)\n"
    "from ReelsiftBuild import build_archive\n"
    "build_archive.main(['build_archive', '--replace', library, source])\n";
const int kInstallTimeoutMs = 15 * 60 * 1000;

QString described(const EngineInfo &info)
{
    if (!info.error.isEmpty())
        return engineLabel(info);
    return QStringLiteral("%1 (%2 %3)").arg(engineLabel(info), info.kind, info.source);
}

// The builder's message without its own name in front.
QString builderMessage(const QByteArray &output)
{
    QString text = QString::fromUtf8(output).trimmed();
    const QString prefix = QStringLiteral("build_archive: ");
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    return text.isEmpty() ? QStringLiteral("the archive builder failed") : text;
}

} // namespace

int printVersion(const QString &libraryFile)
{
    Console::out(QStringLiteral("reelsift %1\nengine %2\n")
                     .arg(QStringLiteral(REELSIFT_VERSION), engineLabel(readEngineInfo(libraryFile)))
                     .toUtf8());
    return ExitSuccess;
}

int printEngine(const QString &libraryFile)
{
    const EngineInfo info = readEngineInfo(libraryFile);
    if (!info.error.isEmpty()) {
        Console::fail(QStringLiteral("%1: %2").arg(libraryFile, info.error));
        return ExitFailed;
    }
    Console::out(QStringLiteral("engine yt-dlp %1\nfrom %2 %3\nin %4\n")
                     .arg(info.version, info.kind, info.source, libraryFile)
                     .toUtf8());
    return ExitSuccess;
}

int installEngine(const QString &libraryFile, const QString &source)
{
    const EngineInfo before = readEngineInfo(libraryFile);
    QProcess builder;
    builder.setProcessChannelMode(QProcess::MergedChannels);
    builder.setStandardInputFile(QProcess::nullDevice());
    builder.start(QStringLiteral(REELSIFT_PYTHON_EXECUTABLE),
                  {QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(kReplace), libraryFile,
                   QFileInfo(source).absoluteFilePath()});
    if (!builder.waitForFinished(kInstallTimeoutMs)) {
        builder.kill();
        builder.waitForFinished();
        Console::fail(QStringLiteral("cannot install the engine: %1 did not finish")
                          .arg(QStringLiteral(REELSIFT_PYTHON_EXECUTABLE)));
        return ExitFailed;
    }
    if (builder.exitStatus() != QProcess::NormalExit || builder.exitCode() != 0) {
        Console::fail(QStringLiteral("cannot install the engine from %1: %2")
                          .arg(source, builderMessage(builder.readAll())));
        return ExitFailed;
    }
    Console::out(QStringLiteral("old engine %1\nnew engine %2\n")
                     .arg(described(before), described(readEngineInfo(libraryFile)))
                     .toUtf8());
    return ExitSuccess;
}
