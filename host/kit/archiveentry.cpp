/*
 * Reads one entry out of a ZIP archive appended to another file. readArchiveEntry() works from the
 * end of the file: centralDirectory() finds the end record and from it the archive's start,
 * findEntry() looks up the name, and readEntryData() goes to the entry's local header, reads the
 * packed bytes and unpacks them. The sizes the archive declares are held against limits before
 * that much data is read. All steps share the one open file, and each read seeks to its own place
 * first.
 */
#include "archiveentry.h"

#include <QFile>

#include <zlib.h>

namespace {

// The end record without its comment. The comment's length is a 16-bit field, hence the 0xFFFF
// below.
const qint64 kEndRecordSize = 22;
const qint64 kLargestComment = 0xFFFF;
const qint64 kLargestDirectory = 64 * 1024 * 1024;
const qint64 kDirectoryEntrySize = 46;
const qint64 kLocalHeaderSize = 30;
const quint32 kDirectorySignature = 0x02014b50;
const quint32 kLocalSignature = 0x04034b50;
const quint32 kStored = 0;
const quint32 kDeflated = 8;

quint32 le16(const QByteArray &data, qint64 at)
{
    // ZIP numbers are little-endian: the bytes 0x34 0x12 give 0x1234. The cast to quint8 keeps a
    // byte from 0x80 up from being sign-extended. The caller makes sure that both bytes are there.
    return quint32(quint8(data[int(at)])) | quint32(quint8(data[int(at + 1)])) << 8;
}

quint32 le32(const QByteArray &data, qint64 at)
{
    return le16(data, at) | le16(data, at + 2) << 16;
}

QByteArray readAt(QFile &file, qint64 at, qint64 size)
{
    if (at < 0 || size < 0 || !file.seek(at))
        return {};
    // Can be shorter than `size` near the end of the file, so callers that need all of it compare
    // the sizes.
    return file.read(size);
}

// One entry as the central directory describes it.
struct EntryPlace {
    bool found = false;
    quint32 method = 0;
    quint32 crc = 0;
    qint64 packedSize = 0;
    qint64 size = 0;
    qint64 localHeader = 0; // in the file
};

// The central directory of the archive that ends the file, and where the
// archive starts in the file.
QByteArray centralDirectory(QFile &file, qint64 *archiveStart, QString *error)
{
    const qint64 size = file.size();
    // With the longest comment the end record starts 22 + 65535 = 65557 bytes before the end of
    // the file, so no more than that is searched.
    const qint64 tailSize = qMin(size, kEndRecordSize + kLargestComment);
    const QByteArray tail = readAt(file, size - tailSize, tailSize);
    // The last match is taken, as the end record is the last one in an archive.
    const int end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + kEndRecordSize > tail.size()) {
        *error = QStringLiteral("the library holds no script archive");
        return {};
    }
    // The directory lies right before the end record, and its offset counts from the archive's
    // start. An end record at 10000 in the file, a directory of 300 bytes and an offset of 1700
    // put the archive's start at 10000 - 300 - 1700 = 8000.
    const qint64 directorySize = le32(tail, end + 12);
    const qint64 directoryOffset = le32(tail, end + 16);
    *archiveStart = size - tailSize + end - directorySize - directoryOffset;
    if (*archiveStart < 0 || directorySize > kLargestDirectory) {
        *error = QStringLiteral("the library's script archive is damaged");
        return {};
    }
    QByteArray directory = readAt(file, *archiveStart + directoryOffset, directorySize);
    if (directory.size() != directorySize) {
        *error = QStringLiteral("the library's script archive is damaged");
        return {};
    }
    return directory;
}

EntryPlace findEntry(const QByteArray &directory, qint64 archiveStart, const QByteArray &name)
{
    EntryPlace place;
    // The fixed part of a record must fit before any field is read from it. The walk ends at the
    // first record that is cut off or lacks the signature.
    for (qint64 at = 0; at + kDirectoryEntrySize <= directory.size() && le32(directory, at) == kDirectorySignature;) {
        const qint64 nameSize = le16(directory, at + 28);
        if (at + kDirectoryEntrySize + nameSize > directory.size())
            break;
        if (directory.mid(int(at + kDirectoryEntrySize), int(nameSize)) == name) {
            place.found = true;
            place.method = le16(directory, at + 10);
            place.crc = le32(directory, at + 16);
            place.packedSize = le32(directory, at + 20);
            place.size = le32(directory, at + 24);
            // Moved from the archive's count to the file's, since readEntryData() seeks in the
            // file.
            place.localHeader = archiveStart + le32(directory, at + 42);
            return place;
        }
        // A record is its fixed part, the name, the extra field and a comment: with a name of 12
        // bytes, an extra field of 4 and no comment, the next one starts 46 + 12 + 4 = 62 bytes
        // on.
        at += kDirectoryEntrySize + nameSize + le16(directory, at + 30) + le16(directory, at + 32);
    }
    return place;
}

// Owns a raw-deflate inflater for the length of one call.
class Inflater
{
public:
    // Negative window bits tell zlib to expect bare deflate data, without its own header and
    // checksum, which is how ZIP stores it.
    Inflater() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Exactly `size` bytes from `packed`, or an empty result.
    QByteArray inflate(const QByteArray &packed, qint64 size)
    {
        if (!m_ready)
            return {};
        QByteArray out(int(size), Qt::Uninitialized);
        // zlib's input pointer is not const by default, though inflate() only reads through it.
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        m_stream.avail_in = uInt(packed.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
        m_stream.avail_out = uInt(out.size());
        // Z_FINISH with room for the declared size only: a longer stream fails.
        if (::inflate(&m_stream, Z_FINISH) != Z_STREAM_END || m_stream.total_out != uLong(size))
            return {};
        return out;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

bool readEntryData(QFile &file, const EntryPlace &place, QByteArray *data)
{
    const QByteArray header = readAt(file, place.localHeader, kLocalHeaderSize);
    if (header.size() != kLocalHeaderSize || le32(header, 0) != kLocalSignature)
        return false;
    // The name and extra lengths come from the local header, not the directory: the extra field
    // may differ between the two, and a wrong length would shift the start of the data.
    const qint64 dataStart = place.localHeader + kLocalHeaderSize + le16(header, 26) + le16(header, 28);
    const QByteArray packed = readAt(file, dataStart, place.packedSize);
    if (packed.size() != place.packedSize)
        return false;
    *data = place.method == kStored ? packed : Inflater().inflate(packed, place.size);
    // Both ways of storing meet here, so a stored entry too must have its declared size and CRC.
    return data->size() == place.size
        && crc32(0, reinterpret_cast<const Bytef *>(data->constData()), uInt(data->size())) == place.crc;
}

} // namespace

QByteArray readArchiveEntry(const QString &fileName, const QByteArray &name, qint64 largest, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return {};
    }
    qint64 archiveStart = 0;
    const QByteArray directory = centralDirectory(file, &archiveStart, error);
    // centralDirectory() tells of failure only through `error`, so the caller has to pass in an
    // empty text; one left from before would end the call here.
    if (!error->isEmpty())
        return {};
    const EntryPlace place = findEntry(directory, archiveStart, name);
    const QString entry = QString::fromUtf8(name);
    if (!place.found) {
        *error = QStringLiteral("the library's script archive holds no %1").arg(entry);
        return {};
    }
    // A deflated entry is never much larger than its contents.
    if ((place.method != kStored && place.method != kDeflated) || place.size > largest
        || place.packedSize > largest + 1024) {
        *error = QStringLiteral("the library's script archive holds an unreadable %1").arg(entry);
        return {};
    }
    // Only after the limits above, because readEntryData() makes buffers of the sizes the
    // directory declares.
    QByteArray data;
    if (!readEntryData(file, place, &data)) {
        *error = QStringLiteral("the library's script archive holds a damaged %1").arg(entry);
        return {};
    }
    return data;
}
