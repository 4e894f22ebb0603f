/*
 * Resolves a file's path to its absolute folder and hands that to the desktop as a local URL,
 * naming the folder if this fails.
 */
#include "openfolder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString openFolderOf(const QString &file)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return {};
    return QCoreApplication::translate("openFolderOf", "No file manager was found to open %1").arg(folder);
}
