/*
 * Claims file names by letting the kernel refuse a taken one, so no other program can slip in
 * between a check and the creation.
 */
#include "exclusivefile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to run before another call can change it.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString createExclusiveFile(const QString &path)
{
    // The file is closed again at once; the empty file keeps the name until another program fills
    // it.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == EEXIST)
        return QStringLiteral("%1 exists already; it is left alone").arg(path);
    return QStringLiteral("cannot create %1: %2").arg(path, errnoText());
}

// The new name is made before the old one goes, so the data has a name at every moment. Hard links
// need both names on one file system.
QString renameWithoutReplacing(const QString &from, const QString &to)
{
    // A hard link fails where a name is taken, a link to elsewhere included.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (errno == EEXIST)
            return QStringLiteral("%1 exists already; it is left alone").arg(to);
        return QStringLiteral("cannot create %1: %2").arg(to, errnoText());
    }
    ::unlink(QFile::encodeName(from).constData());
    return {};
}
