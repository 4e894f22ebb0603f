/*
 * Deep-copies the worker's lists of pointers into plain values, so the result shares no record
 * with the worker. A missing half of a format pair becomes an empty optional.
 */
#include "mediarecords.h"

namespace {

std::optional<MediaFormat> copyFormat(const MediaFormat *format)
{
    if (!format)
        return std::nullopt;
    return *format;
}

VideoRecord copyRecord(const MediaInfo &info)
{
    VideoRecord record;
    record.duration = info.Duration;
    record.url = info.Url;
    record.title = info.Title;
    record.thumbnailPath = info.ThumbnailPath;
    for (const MediaFormat *format : info.Formats) {
        // Null entries are skipped, so an index into record.formats counts the copied formats and
        // may differ from the position in info.Formats.
        if (format)
            record.formats.append(*format);
    }
    for (const FormatPair *pair : info.RequestedFormats) {
        if (pair)
            record.requestedFormats.append({copyFormat(pair->Video), copyFormat(pair->Audio)});
    }
    return record;
}

} // namespace

QList<VideoRecord> copyRecords(const MediaInfoList &list)
{
    QList<VideoRecord> records;
    for (const MediaInfo *info : list) {
        if (info)
            records.append(copyRecord(*info));
    }
    return records;
}
