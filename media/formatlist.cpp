#include "formatlist.h"

#include "jsonreading.h"

#include <QCoreApplication>

namespace {

FormatKind readKind(const QJsonObject &format)
{
    const auto isNone = [&](const char *key) {
        return readText(format, QLatin1String(key)).compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
    };
    // The audio codec is tested first: a rendition without either stream is video-only.
    if (isNone("acodec"))
        return VideoOnly;
    if (isNone("vcodec"))
        return AudioOnly;
    return AudioAndVideo;
}

MediaFormat *readFormat(const QJsonObject &object)
{
    auto format = new MediaFormat;
    format->Url = readText(object, QStringLiteral("url"));
    format->FileSize = readWholeNumber(object, QStringLiteral("filesize"));
    const QJsonObject headers = readObject(object, QStringLiteral("http_headers"));
    for (auto it = headers.begin(); it != headers.end(); ++it)
        format->HttpHeadersMap.insert(it.key(), it.value().isString() ? it.value().toString() : QString());
    format->Format = readText(object, QStringLiteral("format"));
    format->Height = readWholeNumber(object, QStringLiteral("height"));
    format->Width = readWholeNumber(object, QStringLiteral("width"));
    format->Label = formatLabel(format->Format, format->Width, format->Height);
    format->Ext = readText(object, QStringLiteral("ext"));
    format->Kind = readKind(object);
    return format;
}

} // namespace

QString formatLabel(const QString &text, int width, int height)
{
    if (width != 0 && height != 0)
        return QStringLiteral("%1 x %2").arg(width).arg(height);

    // Looked up in this order; the first key found anywhere in the text
    // decides. "ParserThread" is the translation context these labels have
    // always had, so that a host's translations keep applying.
    static const struct {
        const char *key;
        const char *label;
    } qualities[] = {
        {"h1", QT_TRANSLATE_NOOP("ParserThread", "1080P")},
        {"h2", QT_TRANSLATE_NOOP("ParserThread", "Super Definition")},
        {"h3", QT_TRANSLATE_NOOP("ParserThread", "High Definition")},
        {"h4", QT_TRANSLATE_NOOP("ParserThread", "Standard Definition")},
        {"h5", QT_TRANSLATE_NOOP("ParserThread", "High Quality")},
        {"h6", QT_TRANSLATE_NOOP("ParserThread", "Low Quality")},
        {"hq", QT_TRANSLATE_NOOP("ParserThread", "High Quality")},
        {"lq", QT_TRANSLATE_NOOP("ParserThread", "Low Quality")},
    };
    for (const auto &quality : qualities) {
        if (text.contains(QLatin1String(quality.key), Qt::CaseSensitive))
            return QCoreApplication::translate("ParserThread", quality.label);
    }
    return text;
}

void readFormats(const QJsonObject &video, MediaInfo *record)
{
    const bool hasFormats = video.contains(QLatin1String("formats"));
    const bool hasRequested = video.contains(QLatin1String("requested_formats"));

    if (hasFormats) {
        for (const QJsonValue &element : readArray(video, QStringLiteral("formats")))
            record->Formats.append(readFormat(element.toObject()));
    }

    if (hasRequested) {
        auto pair = new FormatPair;
        for (const QJsonValue &element : readArray(video, QStringLiteral("requested_formats"))) {
            MediaFormat *format = readFormat(element.toObject());
            MediaFormat **slot = format->Kind == VideoOnly ? &pair->Video
                                 : format->Kind == AudioOnly ? &pair->Audio
                                                             : nullptr;
            if (!slot) {
                delete format;
                continue;
            }
            delete *slot;
            *slot = format;
        }
        record->RequestedFormats.append(pair);
    }

    if (!hasFormats && !hasRequested)
        record->Formats.append(readFormat(video));
}
