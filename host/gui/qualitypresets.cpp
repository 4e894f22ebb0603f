/*
 * Defines the quality choices and turns a chosen key into a rendition or an audio target. Keys
 * come in three kinds: the two named ones, plain heights such as "720", and those with the audio
 * prefix. presetRendition tries the audio reading first and takes the rest as a quality limit.
 */
#include "qualitypresets.h"

#include "qualitychoice.h"

#include <QCoreApplication>

#include <algorithm>

// These keys are stored in the settings; a changed key would no longer match what was saved.
const QString kTablePreset = QStringLiteral("table");
const QString kBestPreset = QStringLiteral("best");

namespace {

const QString kAudioPrefix = QStringLiteral("audio-");

// The label's words in the reader's language; lupdate finds them by the mark.
QString label(const char *text)
{
    return QCoreApplication::translate("QualityPreset", text);
}

} // namespace

const QList<QualityPreset> &qualityPresets()
{
    // Built once, at the first call, and the labels keep the language of that moment, so
    // translators must be installed before.
    static const QList<QualityPreset> presets = [] {
        QList<QualityPreset> list{{kBestPreset, label(QT_TRANSLATE_NOOP("QualityPreset", "Best"))}};
        for (int height : qualityHeights())
            list.append({QString::number(height), QStringLiteral("%1p").arg(height)});
        list.append(
            {kAudioPrefix + QStringLiteral("keep"), label(QT_TRANSLATE_NOOP("QualityPreset", "Audio (as it is)"))});
        list.append({kAudioPrefix + QStringLiteral("mp3"), label(QT_TRANSLATE_NOOP("QualityPreset", "Audio (MP3)"))});
        list.append({kAudioPrefix + QStringLiteral("m4a"), label(QT_TRANSLATE_NOOP("QualityPreset", "Audio (M4A)"))});
        list.append({kAudioPrefix + QStringLiteral("opus"), label(QT_TRANSLATE_NOOP("QualityPreset", "Audio (Opus)"))});
        list.append({kTablePreset, label(QT_TRANSLATE_NOOP("QualityPreset", "Rendition in Details"))});
        return list;
    }();
    return presets;
}

bool isQualityPreset(const QString &key)
{
    const QList<QualityPreset> &presets = qualityPresets();
    return std::any_of(presets.cbegin(), presets.cend(), [&key](const QualityPreset &p) { return p.key == key; });
}

// "audio-mp3" is cut to "mp3" and read as a target; "720" lacks the prefix and gives none.
std::optional<AudioTarget> presetAudio(const QString &key)
{
    AudioTarget target;
    if (!key.startsWith(kAudioPrefix) || !readAudioTarget(key.mid(kAudioPrefix.size()), &target))
        return std::nullopt;
    return target;
}

// The table preset is handled by showPresetChoice before it gets here.
std::optional<Rendition> presetRendition(const QString &key, const VideoRecord &record, QString *error)
{
    if (presetAudio(key))
        return chooseAudioSource(record, -1, error);
    QualityLimit limit;
    if (!readQualityLimit(key, &limit)) {
        *error = QStringLiteral("no such quality: %1").arg(key);
        return std::nullopt;
    }
    return chooseByQuality(record, limit, error);
}
