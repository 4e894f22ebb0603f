/*
 * Reads the engine's version from the ZIP archive at the end of the library file, without starting
 * the interpreter. storedEntry() works from the back: the end record, the central directory, then
 * the local header and data of engine.json, which readEngineInfo() parses. A failure on the way
 * becomes text in EngineInfo::error, which is to be checked before the other fields are used.
 */
#include "engineversion.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray kRecordName = QByteArrayLiteral("engine.json");
const qint64 kLargestRecord = 64 * 1024;
const qint64 kEndRecordSize = 22;
const qint64 kLargestComment = 0xFFFF;

// Low byte first: 0x50 0x4b reads as 0x4b50. The cast to quint8 keeps a byte of 0x80 or more from
// being sign-extended. The caller must make sure that both bytes exist.
quint32 le16(const QByteArray &data, qint64 at)
{
    return quint32(quint8(data[int(at)])) | quint32(quint8(data[int(at + 1)])) << 8;
}

quint32 le32(const QByteArray &data, qint64 at)
{
    return le16(data, at) | le16(data, at + 2) << 16;
}

// May return fewer bytes than asked for, or none, so callers have to check what they got.
QByteArray readAt(QFile &file, qint64 at, qint64 size)
{
    if (at < 0 || size < 0 || !file.seek(at))
        return {};
    return file.read(size);
}

// The bytes of the stored (uncompressed) entry `name` of the ZIP archive that
// ends the file; the archive's offsets count from its own first byte.
QByteArray storedEntry(QFile &file, const QByteArray &name, QString *error)
{
    const qint64 size = file.size();
    // The end record is 22 bytes plus a comment of at most 65535, so it has to start within this
    // tail.
    const qint64 tailSize = qMin(size, kEndRecordSize + kLargestComment);
    const QByteArray tail = readAt(file, size - tailSize, tailSize);
    const int end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + kEndRecordSize > tail.size()) {
        *error = QStringLiteral("the library holds no script archive");
        return {};
    }
    const qint64 directorySize = le32(tail, end + 12);
    const qint64 directoryOffset = le32(tail, end + 16);
    // With the end record at 9978, a directory of 400 bytes and an offset of 1578, the archive
    // starts at 8000; the offset then leads to 9578, and 400 bytes on is the end record again.
    const qint64 start = size - tailSize + end - directorySize - directoryOffset;
    const QByteArray directory = readAt(file, start + directoryOffset, directorySize);
    if (start < 0 || directory.size() != directorySize) {
        *error = QStringLiteral("the library's script archive is damaged");
        return {};
    }
    // Each step is at least 46 bytes, so the loop ends even when the lengths are damaged.
    for (qint64 at = 0; at + 46 <= directory.size() && le32(directory, at) == 0x02014b50;) {
        const quint32 method = le16(directory, at + 10);
        const qint64 storedSize = le32(directory, at + 20);
        const qint64 nameSize = le16(directory, at + 28);
        const qint64 next = at + 46 + nameSize + le16(directory, at + 30) + le16(directory, at + 32);
        if (directory.mid(int(at + 46), int(nameSize)) == name) {
            const qint64 local = start + le32(directory, at + 42);
            const QByteArray header = readAt(file, local, 30);
            // The header's size is tested before le32() reads from it, and storedSize before that
            // many bytes are read.
            if (method != 0 || storedSize > kLargestRecord || header.size() != 30 || le32(header, 0) != 0x04034b50)
                break;
            // The lengths of name and extra field come from the local header, whose extra field
            // may differ from the directory's.
            const QByteArray data = readAt(file, local + 30 + le16(header, 26) + le16(header, 28), storedSize);
            if (data.size() == storedSize)
                return data;
            break;
        }
        at = next;
    }
    *error = QStringLiteral("the library's script archive has no readable engine record");
    return {};
}

} // namespace

EngineInfo readEngineInfo(const QString &libraryFile)
{
    EngineInfo info;
    QFile file(libraryFile);
    if (!file.open(QIODevice::ReadOnly)) {
        info.error = QStringLiteral("cannot read %1: %2").arg(libraryFile, file.errorString());
        return info;
    }
    const QByteArray record = storedEntry(file, kRecordName, &info.error);
    if (!info.error.isEmpty())
        return info;
    // Text that is not a JSON object gives an empty object here and is reported below as a missing
    // version. An empty source or kind is no error.
    const QJsonObject object = QJsonDocument::fromJson(record).object();
    info.version = object.value(QStringLiteral("version")).toString();
    info.source = object.value(QStringLiteral("source")).toString();
    info.kind = object.value(QStringLiteral("kind")).toString();
    if (info.version.isEmpty())
        info.error = QStringLiteral("the library's engine record names no version");
    return info;
}

QString engineLabel(const EngineInfo &info)
{
    if (!info.error.isEmpty())
        return QStringLiteral("unknown (%1)").arg(info.error);
    return QStringLiteral("yt-dlp %1").arg(info.version);
}
