// libReelsiftPictures.so: the one part of the library that needs Qt GUI, a
// picture decoded and stored again as JPEG. The library loads it the first
// time a job stores a thumbnail (jpegconversion.cpp), so that QtGui and the
// libraries it brings stay out of a process that never does.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace {

// The picture in `body`, the format recognised from the data; a null picture
// when it does not decode or has more than `pixelLimit` pixels, which is
// known before it is decoded.
QImage decodePicture(const QByteArray &body, qint64 pixelLimit)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > pixelLimit)
        return {};
    return reader.read();
}

QByteArray encodeJpeg(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG", -1))
        return {};
    return bytes;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void reelsiftJpegFromPicture(const QByteArray *body,
                                                                              qint64 pixelLimit, QByteArray *jpeg)
{
    *jpeg = encodeJpeg(decodePicture(*body, pixelLimit));
}
