/*
 * Makes markup, an HTML page, a JPEG and a changed library image in memory, for callers to serve
 * or write. The functions share no state and each returns a fresh value. videoPage escapes its
 * title but writes the addresses as given, so these must need no escaping.
 */
#include "craftedfiles.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

QString hostileMarkup(const QString &localPicture)
{
    return QStringLiteral("<img src=\"file://%1\"><table width=20000><tr><td>wide</td></tr></table><b>bold</b>")
        .arg(localPicture);
}

QByteArray videoPage(const QString &title, const QList<QPair<QString, QString>> &videos)
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8()
                      + "</title></head>\n<body>\n";
    for (const auto &video : videos) {
        page += "<video src=\"" + video.first.toUtf8() + "\"";
        if (!video.second.isEmpty())
            page += " poster=\"" + video.second.toUtf8() + "\"";
        page += " controls></video>\n";
    }
    return page + "</body></html>\n";
}

QByteArray plainJpeg(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 0);
    return bytes;
}

// The archive ends in its end record: the central directory's size and
// offset there count from the archive's own first byte.
QByteArray withArchiveMoved(const QByteArray &library, int gap)
{
    constexpr int kEndRecordSize = 22;
    const int end = library.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + kEndRecordSize > library.size())
        return {};
    const auto *record = reinterpret_cast<const uchar *>(library.constData() + end);
    // An end record at 10000 with a directory of 300 bytes at offset 7000 puts the archive's start
    // at 10000 - 300 - 7000 = 2700.
    const qint64 start = qint64(end) - qFromLittleEndian<quint32>(record + 12) - qFromLittleEndian<quint32>(record + 16);
    if (start < 0)
        return {};
    // The gap goes in front of the archive, whose own offsets stay right because they count from
    // its start.
    return library.left(int(start)) + QByteArray(gap, '\0') + library.mid(int(start));
}
