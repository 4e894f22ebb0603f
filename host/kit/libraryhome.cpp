/*
 * Finds the loaded library through the dynamic linker and makes its folder the current one. That
 * folder belongs to the whole process, and scriptArchiveFile follows it.
 */
#include "libraryhome.h"

#include "reelsiftlib.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

QString libraryFile()
{
    Dl_info where{};
    // The address of a library function leads dladdr to the file it was loaded from.
    if (dladdr(reinterpret_cast<void *>(&Creat), &where) == 0 || !where.dli_fname)
        return {};
    // The canonical path is empty when the file no longer exists.
    return QFileInfo(QFile::decodeName(where.dli_fname)).canonicalFilePath();
}

QString libraryFolder()
{
    const QString file = libraryFile();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}

QString enterLibraryFolder()
{
    const QString folder = libraryFolder();
    if (folder.isEmpty())
        return QStringLiteral("cannot find the folder of libReelsiftlib.so");
    if (!QDir::setCurrent(folder))
        return QStringLiteral("cannot change to the library's folder %1").arg(folder);
    return {};
}

QString scriptArchiveFile()
{
    return QDir::current().absoluteFilePath(QStringLiteral("libReelsiftlib.so"));
}
