/*
 * Reads the engine's version as plain text, without running any Python. One module is taken out of
 * the library's script archive, the line that assigns the version is found by a text scan, and the
 * literal is checked before it becomes a QString. A failure travels in the error field of
 * EngineInfo, which engineLabel tests first.
 */
#include "engineversion.h"

#include "archiveentry.h"

#include <QList>

namespace {

const QByteArray kVersionModule = QByteArrayLiteral("ReelsiftDll/version.py");
const qint64 kLargestVersionModule = 64 * 1024;
const int kLongestVersion = 64;

// Empty text fails too, which is how a module without a usable assignment ends as an error in
// readEngineInfo.
bool isVersionText(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > kLongestVersion)
        return false;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || c == '.' || c == '-' || c == '+' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// The literal of the line "__version__ = '...'", which every engine release
// has; anything else is no version.
QByteArray versionAssigned(const QByteArray &module)
{
    const QByteArray name = QByteArrayLiteral("__version__");
    for (const QByteArray &line : module.split('\n')) {
        // The name has to start the line, so an indented assignment is passed over.
        if (!line.startsWith(name))
            continue;
        QByteArray rest = line.mid(name.size()).trimmed();
        if (!rest.startsWith('='))
            continue;
        rest = rest.mid(1).trimmed();
        if (rest.size() < 2 || (rest[0] != '\'' && rest[0] != '"'))
            continue;
        // The search starts behind the opening quote and wants the same quote again: '2025.04.30'
        // has its closing quote at 11, so mid(1, 10) is the version.
        const int close = rest.indexOf(rest[0], 1);
        if (close > 0)
            return rest.mid(1, close - 1);
    }
    return {};
}

} // namespace

EngineInfo readEngineInfo(const QString &libraryFile)
{
    EngineInfo info;
    const QByteArray module = readArchiveEntry(libraryFile, kVersionModule, kLargestVersionModule, &info.error);
    if (!info.error.isEmpty())
        return info;
    const QByteArray version = versionAssigned(module);
    // The check leaves ASCII only, so the Latin-1 conversion is exact.
    if (isVersionText(version))
        info.version = QString::fromLatin1(version);
    else
        info.error = QStringLiteral("the library's engine names no version");
    return info;
}

QString engineLabel(const EngineInfo &info)
{
    if (!info.error.isEmpty())
        return QStringLiteral("unknown (%1)").arg(info.error);
    return QStringLiteral("yt-dlp %1").arg(info.version);
}
