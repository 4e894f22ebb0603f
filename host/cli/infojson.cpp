/*
 * Writes the records as one JSON array, with functions nested as the document is: infoJson calls
 * writeRecord, which calls writePair and writeFormat, all adding to the same JsonWriter. Each
 * function closes the objects and arrays it opens, and each key is followed by exactly one value,
 * object, array or null. The order of the calls is the order of the output, so moving lines
 * changes the document.
 */
#include "inforeport.h"

#include "jsonwriter.h"

namespace {

// Writes the same keys for each format, also when a text is empty or a number is zero.
void writeFormat(JsonWriter &json, const MediaFormat &format)
{
    json.beginObject();
    json.key(QStringLiteral("Url"));
    json.value(format.Url);
    json.key(QStringLiteral("Format"));
    json.value(format.Format);
    json.key(QStringLiteral("Label"));
    json.value(format.Label);
    json.key(QStringLiteral("FileSize"));
    json.value(format.FileSize);
    json.key(QStringLiteral("Ext"));
    json.value(format.Ext);
    json.key(QStringLiteral("Kind"));
    // The cast writes the enum as its number, where the readable listing uses the words of
    // kindName.
    json.value(qint64(format.Kind));
    json.key(QStringLiteral("Height"));
    json.value(qint64(format.Height));
    json.key(QStringLiteral("Width"));
    json.value(qint64(format.Width));
    json.key(QStringLiteral("HttpHeadersMap"));
    // Opened even when there are no headers, which then gives an empty object.
    json.beginObject();
    for (auto it = format.HttpHeadersMap.cbegin(); it != format.HttpHeadersMap.cend(); ++it) {
        json.key(it.key());
        json.value(it.value());
    }
    json.endObject();
    json.endObject();
}

// A missing member becomes null, so a reader finds both Video and Audio in each pair.
void writeOptionalFormat(JsonWriter &json, const std::optional<MediaFormat> &format)
{
    if (format)
        writeFormat(json, *format);
    else
        json.null();
}

void writePair(JsonWriter &json, const RenditionPair &pair)
{
    json.beginObject();
    json.key(QStringLiteral("Video"));
    writeOptionalFormat(json, pair.video);
    json.key(QStringLiteral("Audio"));
    writeOptionalFormat(json, pair.audio);
    json.endObject();
}

void writeSubtitles(JsonWriter &json, const QList<SubtitleTrack> &subtitles)
{
    json.beginArray();
    for (const SubtitleTrack &track : subtitles) {
        json.beginObject();
        // The list holds pointers to the track's own strings, so none is copied; they stay valid
        // because the track outlives the loop.
        for (const auto &[key, value] : {std::pair{"Language", &track.language}, std::pair{"Url", &track.url},
                                         std::pair{"Ext", &track.ext}, std::pair{"Name", &track.name}}) {
            json.key(QLatin1String(key));
            json.value(*value);
        }
        json.endObject();
    }
    json.endArray();
}

void writeRecord(JsonWriter &json, const VideoRecord &record, const DocumentFacts &facts,
                 const QString &engineVersion)
{
    json.beginObject();
    json.key(QStringLiteral("Duration"));
    json.value(record.duration);
    json.key(QStringLiteral("Url"));
    json.value(record.url);
    json.key(QStringLiteral("Title"));
    json.value(record.title);
    json.key(QStringLiteral("ThumbnailPath"));
    json.value(record.thumbnailPath);
    json.key(QStringLiteral("Formats"));
    json.beginArray();
    for (const MediaFormat &format : record.formats)
        writeFormat(json, format);
    json.endArray();
    json.key(QStringLiteral("RequestedFormats"));
    json.beginArray();
    for (const RenditionPair &pair : record.requestedFormats)
        writePair(json, pair);
    json.endArray();
    json.key(QStringLiteral("Subtitles"));
    // The subtitles come from the document's facts, not from the record; none gives an empty
    // array.
    writeSubtitles(json, facts.subtitles);
    json.key(QStringLiteral("EngineVersion"));
    json.value(engineVersion);
    json.endObject();
}

} // namespace

QByteArray infoJson(const QList<VideoRecord> &records, const QList<DocumentFacts> &facts,
                    const QString &engineVersion)
{
    JsonWriter json;
    json.beginArray();
    // Facts belong to records by position and may be fewer: with three records and one set of
    // facts, the second and third records get empty defaults.
    for (int n = 0; n < records.size(); ++n)
        writeRecord(json, records.at(n), n < facts.size() ? facts.at(n) : DocumentFacts(), engineVersion);
    json.endArray();
    return json.text();
}
