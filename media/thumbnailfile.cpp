#include "thumbnailfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Attempts at a free temporary name before giving up; a clash means another
// writer picked the same random name, which is rare.
constexpr int kNameAttempts = 16;

int createTemporary(const QByteArray &folder, QByteArray *name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *name = folder + ".thumbnail-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        // O_EXCL fails on any existing entry, a link included.
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Qt's file writes the whole of `bytes`, going on after short writes and
// interruptions; the descriptor stays open for the flush to disk.
bool writeWhole(int fd, const QByteArray &bytes)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace

bool replaceFileWhole(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);

    QByteArray temporary;
    const int fd = createTemporary(folder, &temporary);
    if (fd < 0)
        return false;
    // Some file systems report a full disk only when the data is flushed.
    bool whole = writeWhole(fd, bytes) && ::fsync(fd) == 0;
    whole = ::close(fd) == 0 && whole;
    if (whole && ::rename(temporary.constData(), target.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

void removeFileEntry(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}
