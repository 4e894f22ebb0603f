/*
 * Turns a user's quality word into a limit and picks the matching rendition from a record.
 * readQualityLimit() parses the word and chooseByQuality() acts on it: the best choice is left to
 * chooseRendition(), a height goes through largestUpTo(), and audio through bestAudio().
 * chooseAudioSource() is the separate way in for making an audio file, which may settle for a
 * stream that also carries video.
 */
#include "qualitychoice.h"

namespace {

bool hasVideo(const MediaFormat &format)
{
    return format.Kind == AudioAndVideo || format.Kind == VideoOnly;
}

qint64 frameArea(const MediaFormat &format)
{
    // Widened before multiplying, so the product is not computed in int.
    return qint64(format.Height) * format.Width;
}

// Larger frames first; of equal frames, one with its own audio.
bool betterFrame(const MediaFormat &candidate, const MediaFormat &best)
{
    if (frameArea(candidate) != frameArea(best))
        return frameArea(candidate) > frameArea(best);
    return candidate.Kind == AudioAndVideo && best.Kind != AudioAndVideo;
}

// Tells whether a height limit can be applied at all; audio-only formats do not count, whatever
// height they carry.
bool anyFrameKnown(const QList<MediaFormat> &formats)
{
    for (const MediaFormat &format : formats) {
        if (hasVideo(format) && format.Height > 0)
            return true;
    }
    return false;
}

QString smallestHeightText(const QList<MediaFormat> &formats)
{
    // 0 stands for none found yet. largestUpTo() asks only after anyFrameKnown() said yes, so the
    // message names a real height.
    int smallest = 0;
    for (const MediaFormat &format : formats) {
        if (hasVideo(format) && format.Height > 0 && (smallest == 0 || format.Height < smallest))
            smallest = format.Height;
    }
    return QString::number(smallest);
}

std::optional<Rendition> largestUpTo(const VideoRecord &record, int height, QString *error)
{
    // With no height known the limit cannot be tested, so the general choice is taken instead of
    // failing.
    if (!anyFrameKnown(record.formats))
        return chooseRendition(record, -1, error);
    const MediaFormat *best = nullptr;
    for (const MediaFormat &format : record.formats) {
        // The limit tests the height, but the ranking goes by area: with a limit of 720, 1280x720
        // (921600) beats 960x720 (691200), and 1920x1080 is not considered.
        if (hasVideo(format) && format.Height > 0 && format.Height <= height && (!best || betterFrame(format, *best)))
            best = &format;
    }
    if (!best) {
        *error = QStringLiteral("the video has no rendition of at most %1 lines (the smallest has %2)")
                     .arg(height)
                     .arg(smallestHeightText(record.formats));
        return std::nullopt;
    }
    if (best->Kind == AudioAndVideo)
        return Rendition{*best, std::nullopt};
    // bestAudio() may find nothing; the video is then returned without audio rather than refused.
    return Rendition{*best, bestAudio(record)};
}

} // namespace

const QList<int> &qualityHeights()
{
    static const QList<int> heights{2160, 1440, 1080, 720, 480, 360, 240, 180};
    return heights;
}

bool readQualityLimit(const QString &text, QualityLimit *limit)
{
    if (text == QLatin1String("best")) {
        *limit = {QualityLimit::Best, 0};
        return true;
    }
    if (text == QLatin1String("audio")) {
        *limit = {QualityLimit::AudioOnly, 0};
        return true;
    }
    for (int height : qualityHeights()) {
        // The text must match exactly, so "720p" and "0720" are refused. `limit` is left untouched
        // when the answer is false.
        if (text == QString::number(height)) {
            *limit = {QualityLimit::MaxHeight, height};
            return true;
        }
    }
    return false;
}

std::optional<MediaFormat> bestAudio(const VideoRecord &record)
{
    // The audio of a requested pair goes first, even when the pair has no video.
    for (const RenditionPair &pair : record.requestedFormats) {
        if (pair.audio)
            return pair.audio;
    }
    for (auto it = record.formats.crbegin(); it != record.formats.crend(); ++it) {
        if (it->Kind == AudioOnly)
            return *it;
    }
    return std::nullopt;
}

std::optional<Rendition> chooseByQuality(const VideoRecord &record, const QualityLimit &limit, QString *error)
{
    switch (limit.kind) {
    case QualityLimit::Best:
        return chooseRendition(record, -1, error);
    case QualityLimit::MaxHeight:
        return largestUpTo(record, limit.height, error);
    case QualityLimit::AudioOnly:
        // Audio only is handled below the switch, where the function's last return also stands.
        break;
    }
    if (auto audio = bestAudio(record))
        return Rendition{*audio, std::nullopt};
    *error = QStringLiteral("the video offers no audio-only rendition");
    return std::nullopt;
}

std::optional<Rendition> chooseAudioSource(const VideoRecord &record, int formatNumber, QString *error)
{
    if (formatNumber >= 0)
        return chooseRendition(record, formatNumber, error);
    if (auto audio = bestAudio(record))
        return Rendition{*audio, std::nullopt};
    std::optional<Rendition> chosen = chooseRendition(record, -1, error);
    if (chosen && chosen->audio)
        return Rendition{*chosen->audio, std::nullopt};
    // No audio-only stream was found, so the general choice must have sound of its own. A
    // video-only stream would leave nothing to make an audio file from.
    if (chosen && chosen->video.Kind == VideoOnly) {
        *error = QStringLiteral("the video offers no rendition with audio");
        return std::nullopt;
    }
    // Either a usable rendition, or null with `error` already set by chooseRendition().
    return chosen;
}
