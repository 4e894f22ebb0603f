/*
 * Turns each engine command into text on standard output and an exit status. The helpers that
 * read, check or replace the engine report failure through an error text or an ok flag, which
 * printEngine(), updateEngine() and reportInstall() turn into one message and ExitFailed. Both
 * ways of putting an engine in end in reportInstall(), so they report alike.
 */
#include "enginecommand.h"

#include "console.h"
#include "engineorigin.h"
#include "engineupdate.h"
#include "engineversion.h"
#include "exitcodes.h"

int printVersion(const QString &libraryFile)
{
    // The engine's error is not tested here, so this command succeeds even when the engine cannot
    // be read.
    Console::out(QStringLiteral("reelsift %1\nengine %2\n")
                     .arg(QStringLiteral(REELSIFT_VERSION), engineLabel(readEngineInfo(libraryFile)))
                     .toUtf8());
    return ExitSuccess;
}

int printEngine(const QString &libraryFile)
{
    const EngineInfo info = readEngineInfo(libraryFile);
    if (!info.error.isEmpty()) {
        // Filling both places in one arg() call keeps a "%2" inside the path from being replaced.
        Console::fail(QStringLiteral("%1: %2").arg(libraryFile, info.error));
        return ExitFailed;
    }
    const EngineOrigin origin = readEngineOrigin(libraryFile, info.version);
    const QString from = origin.kind.isEmpty() ? originText(origin) : QStringLiteral("from ") + originText(origin);
    Console::out(QStringLiteral("engine yt-dlp %1\n%2\nin %3\n"
                                "'reelsift engine update' brings the newest yt-dlp of Debian's archive\n")
                     .arg(info.version, from, libraryFile)
                     .toUtf8());
    return ExitSuccess;
}

namespace {

int reportInstall(const EngineInstallResult &result)
{
    if (!result.ok) {
        Console::fail(result.error);
        return ExitFailed;
    }
    Console::out(QStringLiteral("old engine %1\nnew engine %2\n").arg(result.before, result.after).toUtf8());
    return ExitSuccess;
}

} // namespace

int installEngine(const QString &libraryFile, const QString &source)
{
    return reportInstall(replaceEngine(libraryFile, source));
}

int updateEngine(const QString &libraryFile, bool checkOnly)
{
    const EngineCheckResult check = checkEngine(libraryFile);
    if (!check.error.isEmpty()) {
        Console::fail(check.error);
        return ExitFailed;
    }
    Console::out(QStringLiteral("packed engine yt-dlp %1\nnewest engine yt-dlp %2 (Debian %3)\n")
                     .arg(check.packed, check.newest, check.suite)
                     .toUtf8());
    // Up to date and, with checkOnly, update available both give ExitSuccess; only the printed
    // text tells them apart.
    if (!check.updateAvailable()) {
        Console::out(QByteArrayLiteral("the packed engine is up to date\n"));
        return ExitSuccess;
    }
    if (checkOnly) {
        Console::out(QByteArrayLiteral("an update is available: reelsift engine update\n"));
        return ExitSuccess;
    }
    return reportInstall(updateEngineFromArchive(libraryFile, check));
}
