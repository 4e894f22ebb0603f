#include "hostfolders.h"

#include <QDir>

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder.
QString xdgFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

} // namespace

QString folderText(const QString &folder)
{
    QString text = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

QString defaultLogFolder()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/reelsift/log");
}

QString defaultThumbnailsFolder()
{
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/reelsift/thumbnails");
}
