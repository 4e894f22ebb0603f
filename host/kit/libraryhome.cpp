#include "libraryhome.h"

#include "reelsiftlib.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

QString libraryFolder()
{
    Dl_info where{};
    if (dladdr(reinterpret_cast<void *>(&Creat), &where) == 0 || !where.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(where.dli_fname)).canonicalPath();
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
