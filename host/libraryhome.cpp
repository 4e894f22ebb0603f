/*
 * Finds the file that holds Creat in the running process, makes its folder the current one and
 * loads the callback library from there. The folder is derived from the file, and an empty path
 * from a failed lookup becomes an error text in enterLibraryFolder().
 */
#include "libraryhome.h"

#include "reelsiftlib.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

const char *const kCallbackLibrary = "libDownloadCallback.so";

} // namespace

QString libraryFile()
{
    Dl_info where{};
    // dladdr() maps the address of a function back to the file it was loaded from.
    if (dladdr(reinterpret_cast<void *>(&Creat), &where) == 0 || !where.dli_fname)
        return {};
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

    // RTLD_GLOBAL: the script's later load by bare name finds this copy.
    const QByteArray callback = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kCallbackLibrary));
    // The handle is not kept, so the library stays loaded. On failure the current folder has
    // already changed.
    if (!dlopen(callback.constData(), RTLD_NOW | RTLD_GLOBAL))
        return QStringLiteral("cannot load %1: %2").arg(QFile::decodeName(callback), QString::fromLocal8Bit(dlerror()));
    return {};
}
