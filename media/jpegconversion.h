#pragma once

#include <QByteArray>

// The picture in `body` stored as JPEG; empty when it does not decode, has
// more than `pixelLimit` pixels or cannot be stored, or when the picture
// module cannot be loaded. The decoding and encoding are done by
// libReelsiftPictures.so from the folder of the file that holds this code
// (the library, or a test program built with its objects), loaded the first
// time it is needed.
QByteArray jpegFromPicture(const QByteArray &body, qint64 pixelLimit);
