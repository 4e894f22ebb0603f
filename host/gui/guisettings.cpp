#include "guisettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString standardFolder(QStandardPaths::StandardLocation location, const QString &below)
{
    return folderText(QStandardPaths::writableLocation(location) + below);
}

} // namespace

QString folderText(const QString &folder)
{
    QString text = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

GuiSettings loadSettings()
{
    QSettings store;
    GuiSettings s;
    s.proxy = store.value(QStringLiteral("proxy")).toString();
    s.thumbnailsFolder = folderText(store.value(QStringLiteral("thumbnailsFolder"),
                                                standardFolder(QStandardPaths::CacheLocation, QStringLiteral("/thumbnails")))
                                        .toString());
    s.logFolder = folderText(
        store.value(QStringLiteral("logFolder"), standardFolder(QStandardPaths::AppLocalDataLocation, QStringLiteral("/log")))
            .toString());
    s.ffmpeg = store.value(QStringLiteral("ffmpeg"), QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))).toString();
    s.destination = folderText(
        store.value(QStringLiteral("destination"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
            .toString());
    s.parallelDownloads = qBound(1, store.value(QStringLiteral("parallelDownloads"), 2).toInt(), 8);
    return s;
}

void saveSettings(const GuiSettings &s)
{
    QSettings store;
    store.setValue(QStringLiteral("proxy"), s.proxy);
    store.setValue(QStringLiteral("thumbnailsFolder"), s.thumbnailsFolder);
    store.setValue(QStringLiteral("logFolder"), s.logFolder);
    store.setValue(QStringLiteral("ffmpeg"), s.ffmpeg);
    store.setValue(QStringLiteral("destination"), s.destination);
    store.setValue(QStringLiteral("parallelDownloads"), s.parallelDownloads);
}
