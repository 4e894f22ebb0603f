/*
 * Replaces the engine inside a library file and asks Debian's archive for a newer one, leaving the
 * work to outside programs: a Python archive builder and a bash fetch script. Both go through
 * runProgram, which blocks the caller until they end or run out of time; their exit code and text
 * become the result or an error for the user. checkEngine asks for the newest version, and
 * updateEngineFromArchive tests for write access, fetches a folder and passes it to replaceEngine,
 * which can also be called alone with another source.
 */
#include "engineupdate.h"

#include "engineorigin.h"
#include "engineversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

// The archive builder, run by the interpreter whose library is embedded (the
// new bytecode must be that interpreter's). It builds the new archive, checks
// it in a fresh process and renames the new file over the old one, or leaves
// the old one as it was; then it rewrites the engine record.
// -B: the builder's folder, often not writable, gets no bytecode cache.
const char *const kReplace =
    "import sys\n"
    "builder, library, source = sys.argv[1:4]\n"
    "sys.path.insert(0, builder)\n"
    "import build_archive\n"
    "build_archive.main(['build_archive', '--replace', library, source])\n";
const char *const kBuilderModule = "build_archive.py";
const char *const kFetchScript = "fetch-engine.sh";
const int kInstallTimeoutMs = 15 * 60 * 1000;
const int kFetchTimeoutMs = 10 * 60 * 1000;

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error, or both when merged
};

// finished is false after a timeout and also when the program could not be started. exitCode means
// nothing then, so callers test finished first.
ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs, bool merged)
{
    ProgramRun run;
    QProcess process;
    process.setProcessChannelMode(merged ? QProcess::MergedChannels : QProcess::SeparateChannels);
    // A tool that asks a question reads end of file at once instead of waiting for an answer until
    // the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        // Waits for the killed process to be gone before its status and output are read and the
        // QProcess is destroyed.
        process.waitForFinished();
    }
    // A crash has no exit code of its own; -1 lets callers treat it like any other failure.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    // Merged channels arrive as standard output. The swap moves them to errors, where
    // replaceEngine takes its message from, and leaves output empty.
    if (merged)
        std::swap(run.output, run.errors);
    return run;
}

QString described(const QString &libraryFile)
{
    const EngineInfo info = readEngineInfo(libraryFile);
    if (!info.error.isEmpty())
        return engineLabel(info);
    return QStringLiteral("%1 (%2)").arg(engineLabel(info), originText(readEngineOrigin(libraryFile, info.version)));
}

// A tool's message without its own name in front: "build_archive: ...".
QString toolMessage(const QByteArray &output, const QString &tool, const QString &fallback)
{
    // "build_archive: no engine found" becomes "no engine found". The prefix is cut at the start
    // of the whole text, not on later lines.
    QString text = QString::fromUtf8(output).trimmed();
    const QString prefix = tool + QStringLiteral(": ");
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    return text.isEmpty() ? fallback : text;
}

// "2026.12.06-1~bpo13+1" -> "2026.12.06": the engine's own version inside
// Debian's package version. Debian writes the engine's "2026.12.06" as is.
QString upstreamVersion(const QString &debianVersion)
{
    // The package revision goes first, then the epoch: "1:2026.12.06-1" becomes "1:2026.12.06" and
    // then "2026.12.06".
    QString version = debianVersion.section(QLatin1Char('-'), 0, 0);
    const int epoch = version.indexOf(QLatin1Char(':'));
    return epoch < 0 ? version : version.mid(epoch + 1);
}

// Dotted numbers compared number by number: "2026.1.5" < "2026.10.26".
int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        // A missing part counts as 0, so "2026.1" equals "2026.1.0". Leading zeros do not matter,
        // so "2026.12.06" equals "2026.12.6". A part that is not a number also counts as 0.
        const int x = i < left.size() ? left.at(i).toInt() : 0;
        const int y = i < right.size() ? right.at(i).toInt() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString fetchScript()
{
    return engineToolsFolder() + QLatin1Char('/') + QLatin1String(kFetchScript);
}

} // namespace

QString engineToolsFolder()
{
    // Taken from the executable's folder, not the working directory, so the tools are found
    // wherever the program is called from.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(REELSIFT_BUILDER_RELATIVE_DIR));
}

EngineInstallResult replaceEngine(const QString &libraryFile, const QString &source)
{
    EngineInstallResult result;
    const QString builderDir = engineToolsFolder();
    // Tested first so that the user reads which file is missing instead of a Python import error.
    if (!QFileInfo(builderDir + QLatin1Char('/') + QLatin1String(kBuilderModule)).isFile()) {
        result.error = QStringLiteral("cannot install the engine: the archive builder is missing (no %1 in %2)")
                           .arg(QLatin1String(kBuilderModule), builderDir);
        return result;
    }
    // Read before the builder runs, as the old engine can no longer be described once it is
    // replaced. The text for after is read from the file again, not assumed from the source.
    result.before = described(libraryFile);
    // -I makes Python ignore the user's environment variables and own packages, which is why the
    // script adds the builder's folder to sys.path itself. With -c, sys.argv[0] is "-c", so the
    // three paths that follow are sys.argv[1:4], in the order the script unpacks them.
    const ProgramRun run = runProgram(QStringLiteral(REELSIFT_PYTHON_EXECUTABLE),
                                      {QStringLiteral("-I"), QStringLiteral("-B"), QStringLiteral("-c"),
                                       QString::fromUtf8(kReplace), builderDir, libraryFile,
                                       QFileInfo(source).absoluteFilePath()},
                                      kInstallTimeoutMs, true);
    if (!run.finished) {
        result.error = QStringLiteral("cannot install the engine: %1 did not finish")
                           .arg(QStringLiteral(REELSIFT_PYTHON_EXECUTABLE));
    } else if (run.exitCode != 0) {
        result.error = QStringLiteral("cannot install the engine from %1: %2")
                           .arg(source, toolMessage(run.errors, QStringLiteral("build_archive"),
                                                    QStringLiteral("the archive builder failed")));
    } else {
        result.ok = true;
        result.after = described(libraryFile);
    }
    return result;
}

bool EngineCheckResult::updateAvailable() const
{
    // Packed "2026.1.5" against newest "2026.10.26" differs at the second part, 1 < 10, and gives
    // true. An equal or newer packed engine gives false, as does a failed check.
    return error.isEmpty() && !newest.isEmpty() && compareVersions(packed, newest) < 0;
}

EngineCheckResult checkEngine(const QString &libraryFile)
{
    EngineCheckResult result;
    const EngineInfo info = readEngineInfo(libraryFile);
    // Set ahead of the error exits, so that the caller still has the packed version when the
    // archive gives no answer.
    result.packed = info.version;
    if (!info.error.isEmpty()) {
        result.error = QStringLiteral("%1: %2").arg(libraryFile, info.error);
        return result;
    }
    if (!QFileInfo(fetchScript()).isFile()) {
        result.error = QStringLiteral("cannot ask Debian's archive: %1 is missing").arg(fetchScript());
        return result;
    }
    const ProgramRun run = runProgram(QStringLiteral("/bin/bash"), {fetchScript(), QStringLiteral("--check")},
                                      kFetchTimeoutMs, false);
    // The answer is a version and a suite with one space between: "2026.12.06-1 sid" gives newest
    // "2026.12.06" and suite "sid". Standard error is kept apart so that a warning does not add
    // words to it.
    const QStringList answer = QString::fromUtf8(run.output).trimmed().split(QLatin1Char(' '));
    if (!run.finished || run.exitCode != 0 || answer.size() != 2) {
        result.error = run.finished ? toolMessage(run.errors, QStringLiteral("fetch-engine"),
                                                  QStringLiteral("Debian's archive gave no answer"))
                                    : QStringLiteral("Debian's archive did not answer in time");
        return result;
    }
    result.newest = upstreamVersion(answer.at(0));
    result.suite = answer.at(1);
    return result;
}

QString engineUpdateRefusal(const QString &libraryFile)
{
    const QFileInfo file(libraryFile);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    // The new file is written beside the old one and renamed over it.
    if (::access(QFile::encodeName(libraryFile).constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0)
        return {};
    return QStringLiteral("cannot update the engine: %1 is not writable by you; run 'reelsift engine update' as its "
                          "owner (for example with sudo), or copy the library folder somewhere of your own")
        .arg(libraryFile);
}

EngineInstallResult updateEngineFromArchive(const QString &libraryFile, const EngineCheckResult &check)
{
    EngineInstallResult result;
    // Asked before the fetch, so that a library that cannot be written costs no download.
    result.error = engineUpdateRefusal(libraryFile);
    if (!result.error.isEmpty())
        return result;
    const ProgramRun run = runProgram(QStringLiteral("/bin/bash"), {fetchScript()}, kFetchTimeoutMs, false);
    const QString folder = QString::fromUtf8(run.output).trimmed();
    // The script prints the folder it fetched into. No output at all fails here too, since an
    // empty path is not a folder.
    if (!run.finished || run.exitCode != 0 || !QFileInfo(folder).isDir()) {
        // check lends its version to this message alone; the script is not told which version to
        // fetch.
        result.error = QStringLiteral("cannot fetch yt-dlp %1: %2")
                           .arg(check.newest, run.finished ? toolMessage(run.errors, QStringLiteral("fetch-engine"),
                                                                         QStringLiteral("the fetch failed"))
                                                           : QStringLiteral("the archive did not answer in time"));
        return result;
    }
    return replaceEngine(libraryFile, folder);
}
