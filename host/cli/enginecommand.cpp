#include "enginecommand.h"

#include "console.h"
#include "engineorigin.h"
#include "engineversion.h"
#include "exitcodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// The archive builder's files, run by the interpreter whose library is
// embedded (the new bytecode must be that interpreter's). It builds the new
// archive, checks it in a fresh process and renames the new file over the old
// one, or leaves the old one as it was; then it rewrites the engine record.
// -B: the builder's folder, often not writable, gets no bytecode cache.
const char *const kReplace =
    "import sys\n"
    "builder, library, source = sys.argv[1:4]\n"
    "sys.path.insert(0, builder)\n"
    "import build_archive\n"
    "build_archive.main(['build_archive', '--replace', library, source])\n";
const char *const kBuilderModule = "build_archive.py";
const int kInstallTimeoutMs = 15 * 60 * 1000;

// Installed in the data folder, and in the build tree by the same path
// relative to the program's folder.
QString builderFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(REELSIFT_BUILDER_RELATIVE_DIR));
}

QString described(const QString &libraryFile)
{
    const EngineInfo info = readEngineInfo(libraryFile);
    if (!info.error.isEmpty())
        return engineLabel(info);
    return QStringLiteral("%1 (%2)").arg(engineLabel(info), originText(readEngineOrigin(libraryFile, info.version)));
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
    const EngineOrigin origin = readEngineOrigin(libraryFile, info.version);
    const QString from = origin.kind.isEmpty() ? originText(origin) : QStringLiteral("from ") + originText(origin);
    Console::out(QStringLiteral("engine yt-dlp %1\n%2\nin %3\n").arg(info.version, from, libraryFile).toUtf8());
    return ExitSuccess;
}

int installEngine(const QString &libraryFile, const QString &source)
{
    const QString builderDir = builderFolder();
    if (!QFileInfo(builderDir + QLatin1Char('/') + QLatin1String(kBuilderModule)).isFile()) {
        Console::fail(QStringLiteral("cannot install the engine: the archive builder is missing (no %1 in %2)")
                          .arg(QLatin1String(kBuilderModule), builderDir));
        return ExitFailed;
    }
    const QString before = described(libraryFile);
    QProcess builder;
    builder.setProcessChannelMode(QProcess::MergedChannels);
    builder.setStandardInputFile(QProcess::nullDevice());
    builder.start(QStringLiteral(REELSIFT_PYTHON_EXECUTABLE),
                  {QStringLiteral("-I"), QStringLiteral("-B"), QStringLiteral("-c"), QString::fromUtf8(kReplace),
                   builderDir, libraryFile, QFileInfo(source).absoluteFilePath()});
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
                     .arg(before, described(libraryFile))
                     .toUtf8());
    return ExitSuccess;
}
