#pragma once

#include <QByteArray>
#include <QString>

// The contents of the entry `name` of the ZIP archive that ends the file
// `fileName`, as the script archive ends the library file: stored or deflated,
// checked against its CRC, at most `largest` bytes. The archive's offsets
// count from its own first byte, not the file's. On failure the result is
// empty and `error` says why.
QByteArray readArchiveEntry(const QString &fileName, const QByteArray &name, qint64 largest, QString *error);
