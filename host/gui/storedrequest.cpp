/*
 * Turns a download's request and its progress into JSON objects and back. A request nests its
 * formats, finishing options and subtitles; formatObject() and readFormat() handle each format.
 * Keys are written in one function and read in another, so the two must change together. Reading a
 * request can fail and may leave the target partly filled, so the result counts only when true is
 * returned. Reading progress cannot fail: missing values become empty, false or zero.
 */
#include "storedrequest.h"

#include <QJsonArray>

namespace {

// A key that is missing or holds something other than a string gives an empty string; callers
// check for that where a value is required.
QString s(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

QJsonObject formatObject(const MediaFormat &f)
{
    QJsonObject headers;
    for (auto it = f.HttpHeadersMap.cbegin(); it != f.HttpHeadersMap.cend(); ++it)
        headers.insert(it.key(), it.value());
    // JSON numbers are doubles, so a size stays exact up to 2^53 bytes. The kind is stored as its
    // number, which makes the order of FormatKind part of the stored form.
    return {{QStringLiteral("url"), f.Url},         {QStringLiteral("format"), f.Format},
            {QStringLiteral("label"), f.Label},     {QStringLiteral("size"), double(f.FileSize)},
            {QStringLiteral("ext"), f.Ext},         {QStringLiteral("kind"), int(f.Kind)},
            {QStringLiteral("height"), f.Height},   {QStringLiteral("width"), f.Width},
            {QStringLiteral("headers"), headers}};
}

bool readFormat(const QJsonObject &o, MediaFormat *f)
{
    // A missing kind, or one such as 1.5 that is no whole number, becomes -1, meant to fall below
    // the range. The check takes AudioAndVideo as the lowest value and AudioOnly as the highest.
    const int kind = o.value(QLatin1String("kind")).toInt(-1);
    if (s(o, "url").isEmpty() || kind < AudioAndVideo || kind > AudioOnly)
        return false;
    f->Url = s(o, "url");
    f->Format = s(o, "format");
    f->Label = s(o, "label");
    f->FileSize = qint64(o.value(QLatin1String("size")).toDouble());
    f->Ext = s(o, "ext");
    f->Kind = FormatKind(kind);
    f->Height = o.value(QLatin1String("height")).toInt();
    f->Width = o.value(QLatin1String("width")).toInt();
    const QJsonObject headers = o.value(QLatin1String("headers")).toObject();
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        f->HttpHeadersMap.insert(it.key(), it.value().toString());
    return true;
}

} // namespace

QJsonObject storedRequest(const DownloadItem::Request &r)
{
    QJsonArray subtitles;
    for (const SubtitleTrack &t : r.subtitles)
        subtitles.append(QJsonObject{{QStringLiteral("language"), t.language},
                                     {QStringLiteral("url"), t.url},
                                     {QStringLiteral("ext"), t.ext},
                                     {QStringLiteral("name"), t.name}});
    QJsonObject finish{{QStringLiteral("kbps"), r.finish.audioKbps},
                       {QStringLiteral("embedSubtitles"), r.finish.embedSubtitles},
                       {QStringLiteral("embedMetadata"), r.finish.embedMetadata}};
    // Two keys are named audio: this one in `finish` is a text for the audio file to make, the one
    // in the outer object is the audio format of a pair. Each is left out when it is not set.
    if (r.finish.audio)
        finish.insert(QStringLiteral("audio"), audioTargetText(*r.finish.audio));
    QJsonObject o{{QStringLiteral("title"), r.title},     {QStringLiteral("address"), r.address},
                  {QStringLiteral("folder"), r.folder},   {QStringLiteral("name"), r.name},
                  {QStringLiteral("video"), formatObject(r.rendition.video)},
                  {QStringLiteral("finish"), finish},     {QStringLiteral("artist"), r.artist},
                  {QStringLiteral("cover"), r.cover},     {QStringLiteral("subtitles"), subtitles}};
    if (r.rendition.audio)
        o.insert(QStringLiteral("audio"), formatObject(*r.rendition.audio));
    return o;
}

bool readStoredRequest(const QJsonObject &o, DownloadItem::Request *r)
{
    if (!readFormat(o.value(QLatin1String("video")).toObject(), &r->rendition.video))
        return false;
    // No key means a single rendition. A key with an unusable format refuses the whole request,
    // rather than giving the video without its audio.
    if (o.contains(QLatin1String("audio"))) {
        MediaFormat audio;
        if (!readFormat(o.value(QLatin1String("audio")).toObject(), &audio))
            return false;
        r->rendition.audio = audio;
    }
    r->title = s(o, "title");
    r->address = s(o, "address");
    r->folder = s(o, "folder");
    r->name = s(o, "name");
    // A request needs a folder and a name; an empty title or address is let through.
    if (r->folder.isEmpty() || r->name.isEmpty())
        return false;
    const QJsonObject finish = o.value(QLatin1String("finish")).toObject();
    AudioTarget target;
    if (readAudioTarget(s(finish, "audio"), &target))
        r->finish.audio = target;
    // A missing rate becomes DefaultAudioKbps, and one outside the limits is moved to the nearer
    // limit.
    r->finish.audioKbps = qBound(MinAudioKbps, finish.value(QLatin1String("kbps")).toInt(DefaultAudioKbps), MaxAudioKbps);
    r->finish.embedSubtitles = finish.value(QLatin1String("embedSubtitles")).toBool();
    r->finish.embedMetadata = finish.value(QLatin1String("embedMetadata")).toBool();
    r->artist = s(o, "artist");
    r->cover = s(o, "cover");
    // Tracks are appended to what `r` holds, so `r` should come in fresh.
    for (const QJsonValue &value : o.value(QLatin1String("subtitles")).toArray()) {
        const QJsonObject t = value.toObject();
        r->subtitles.append({s(t, "language"), s(t, "url"), s(t, "ext"), s(t, "name")});
    }
    return true;
}

QJsonObject storedProgress(const DownloadItem::Progress &p)
{
    return {{QStringLiteral("name"), p.chosenName},
            {QStringLiteral("streamsComplete"), p.streamsComplete},
            {QStringLiteral("merged"), p.merged},
            {QStringLiteral("subtitlesFetched"), p.subtitlesFetched},
            {QStringLiteral("subtitleFiles"), QJsonArray::fromStringList(p.subtitleFiles)},
            {QStringLiteral("result"), p.resultFile},
            {QStringLiteral("bytes"), double(p.bytes)},
            {QStringLiteral("servedBytes"), double(p.servedBytes)}};
}

DownloadItem::Progress readStoredProgress(const QJsonObject &o)
{
    DownloadItem::Progress p;
    p.chosenName = s(o, "name");
    p.streamsComplete = o.value(QLatin1String("streamsComplete")).toBool();
    p.merged = o.value(QLatin1String("merged")).toBool();
    p.subtitlesFetched = o.value(QLatin1String("subtitlesFetched")).toBool();
    // A value that is not an array reads as an empty list.
    for (const QJsonValue &file : o.value(QLatin1String("subtitleFiles")).toArray())
        p.subtitleFiles << file.toString();
    p.resultFile = s(o, "result");
    p.bytes = qint64(o.value(QLatin1String("bytes")).toDouble());
    p.servedBytes = qint64(o.value(QLatin1String("servedBytes")).toDouble());
    return p;
}
