#include "librarywatch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The file's identity and contents' date: a rename over it gives another
// inode, a write into it another size or time. Empty when it is missing.
LibraryWatch::Stamp stampOf(const QString &file)
{
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return {};
    return {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

bool LibraryWatch::Stamp::operator==(const Stamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
}

LibraryWatch::LibraryWatch(QString file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_started(stampOf(m_file))
{
    // The folder too: a file renamed over the watched one is seen there.
    m_watcher.addPath(m_file);
    m_watcher.addPath(QFileInfo(m_file).path());
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LibraryWatch::look);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LibraryWatch::look);
}

void LibraryWatch::look()
{
    if (m_changed || stampOf(m_file) == m_started)
        return;
    m_changed = true;
    m_watcher.removePaths(m_watcher.files() + m_watcher.directories());
    Q_EMIT changed();
}
