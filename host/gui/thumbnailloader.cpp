#include "thumbnailloader.h"

#include "offthread.h"

#include <QImageReader>

namespace {

constexpr int kReadsAtOnce = 2;
// JPEG, the library's format for thumbnails, decodes straight to a fraction
// of its size; other formats are decoded whole before they are scaled, so a
// picture larger than this (64 MiB as 32-bit pixels) is not decoded at all.
constexpr qint64 kLargestPixels = 4096LL * 4096LL;
// What the pictures of one find hold together: about 3400 at 128 x 96, 4500
// at 128 x 72; a longer playlist shows the rest without.
constexpr qint64 kAllPicturesBytes = 160LL * 1024 * 1024;

} // namespace

QImage readThumbnail(const QString &file, const QSize &box)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kLargestPixels)
        return {};
    if (size.width() > box.width() || size.height() > box.height())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

ThumbnailLoader::ThumbnailLoader(QSize box, QObject *parent)
    : QObject(parent)
    , m_box(box)
    , m_bytesLeft(kAllPicturesBytes)
{
}

void ThumbnailLoader::load(const QStringList &files)
{
    m_files += files;
    while (m_reading < kReadsAtOnce && startNext()) {
    }
}

bool ThumbnailLoader::startNext()
{
    while (m_next < m_files.size() && m_files.at(m_next).isEmpty())
        ++m_next;
    if (m_next >= m_files.size() || m_bytesLeft <= 0)
        return false;
    const int index = m_next++;
    ++m_reading;
    runOffThread(
        this, [file = m_files.at(index), box = m_box] { return readThumbnail(file, box); },
        [this, index](const QImage &picture) { onRead(index, picture); });
    return true;
}

void ThumbnailLoader::onRead(int index, const QImage &picture)
{
    --m_reading;
    m_bytesLeft -= picture.sizeInBytes();
    if (!picture.isNull())
        Q_EMIT loaded(index, picture);
    startNext();
}
