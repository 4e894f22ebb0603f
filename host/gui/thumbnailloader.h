#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>

// The thumbnails of one find, read off the window's thread and decoded at
// about the size they are shown at: a JPEG of a few KiB can describe a
// picture of 64 MiB, and a page can have hundreds of them. A few are read at
// once, and once the pictures read hold a fixed number of bytes the rest are
// not read. Whatever is unread when the loader goes is dropped with it.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QSize box, QObject *parent = nullptr);

    // Reads the picture files one after the other, an empty path being
    // passed over; each picture read is reported with its index in `files`.
    void load(const QStringList &files);

Q_SIGNALS:
    void loaded(int index, const QImage &picture);

private:
    // False when nothing is left to read.
    bool startNext();
    void onRead(int index, const QImage &picture);

    const QSize m_box;
    QStringList m_files;
    int m_next = 0;
    int m_reading = 0;
    qint64 m_bytesLeft;
};

// The picture in `file` scaled to fit `box` (a smaller one as it is), decoded
// at about that size where the format can; null when the file holds no
// picture or one of too many pixels.
QImage readThumbnail(const QString &file, const QSize &box);
