/*
 * Picks what to download from a record, by number or by a fixed order of preference, and finds
 * formats by their address. In chooseRendition() each step returns as soon as it has a result, so
 * a later one runs only when those before it found nothing.
 */
#include "renditionchoice.h"

namespace {

qint64 frameArea(const MediaFormat &format)
{
    return qint64(format.Height) * format.Width;
}

std::optional<Rendition> largestCombined(const QList<MediaFormat> &formats)
{
    const MediaFormat *best = nullptr;
    for (const MediaFormat &format : formats) {
        // The comparison is strict, so of equally large frames the first listed stays.
        if (format.Kind == AudioAndVideo && (!best || frameArea(format) > frameArea(*best)))
            best = &format;
    }
    if (!best)
        return std::nullopt;
    return Rendition{*best, std::nullopt};
}

} // namespace

std::optional<Rendition> chooseRendition(const VideoRecord &record, int formatNumber, QString *error)
{
    if (formatNumber >= 0) {
        // Numbers count from 0: with 5 formats, 4 is the last and 5 is refused. A numbered
        // video-only format is returned without audio.
        if (formatNumber < record.formats.size())
            return Rendition{record.formats.at(formatNumber), std::nullopt};
        *error = QStringLiteral("there is no rendition %1 (the video has %2)")
                     .arg(formatNumber)
                     .arg(record.formats.size());
        return std::nullopt;
    }
    if (!record.requestedFormats.isEmpty()) {
        const RenditionPair &pair = record.requestedFormats.constFirst();
        // Only the first pair is looked at, and one with a missing half is passed over.
        if (pair.video && pair.audio)
            return Rendition{*pair.video, pair.audio};
    }
    if (auto combined = largestCombined(record.formats))
        return combined;
    // No format has both audio and video here, so the first listed is taken whatever its kind.
    if (!record.formats.isEmpty())
        return Rendition{record.formats.constFirst(), std::nullopt};
    *error = QStringLiteral("the video offers no rendition to download");
    return std::nullopt;
}

int indexOfUrl(const QList<MediaFormat> &formats, const QString &url)
{
    // The first match wins if an address is listed twice; -1 means not listed.
    for (int n = 0; n < formats.size(); ++n) {
        if (formats.at(n).Url == url)
            return n;
    }
    return -1;
}

bool isPairMember(const RenditionPair &pair, const MediaFormat &format)
{
    return (pair.video && pair.video->Url == format.Url) || (pair.audio && pair.audio->Url == format.Url);
}
