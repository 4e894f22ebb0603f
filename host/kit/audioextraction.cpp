/*
 * Decides how an audio stream is saved: the file's extension and ffmpeg's codec arguments.
 * targetRules() has a row for each format that can be converted to. AudioTarget::Keep has none, so
 * a null from ruleOf() means that the stream stays as it is. audioExtension() and
 * audioCodecArguments() need the same target and codec for one file, or its container may not suit
 * the stream.
 */
#include "audioextraction.h"

namespace {

struct TargetRule {
    AudioTarget target;
    // Both the text the user gives and the file extension, so a change here changes both.
    const char *name;
    const char *encoder;
    QStringList codecs; // taken as they are
};

const QList<TargetRule> &targetRules()
{
    static const QList<TargetRule> rules{
        {AudioTarget::Mp3, "mp3", "libmp3lame", {QStringLiteral("mp3")}},
        {AudioTarget::M4a, "m4a", "aac", {QStringLiteral("aac"), QStringLiteral("alac")}},
        {AudioTarget::Opus, "opus", "libopus", {QStringLiteral("opus")}},
    };
    return rules;
}

const TargetRule *ruleOf(AudioTarget target)
{
    for (const TargetRule &rule : targetRules()) {
        if (rule.target == target)
            return &rule;
    }
    return nullptr;
}

// The container a stream kept as it is goes into.
QString keptExtension(const QString &codec)
{
    // A kept stream goes into the container of the target that takes its codec: "alac" gives
    // "m4a".
    for (const TargetRule &rule : targetRules()) {
        if (rule.codecs.contains(codec))
            return QLatin1String(rule.name);
    }
    if (codec == QLatin1String("vorbis"))
        return QStringLiteral("ogg");
    if (codec == QLatin1String("flac"))
        return QStringLiteral("flac");
    // Matroska audio takes nearly any codec, so it serves for the rest.
    return QStringLiteral("mka");
}

} // namespace

bool readAudioTarget(const QString &text, AudioTarget *target)
{
    if (text == QLatin1String("keep")) {
        *target = AudioTarget::Keep;
        return true;
    }
    for (const TargetRule &rule : targetRules()) {
        if (text == QLatin1String(rule.name)) {
            *target = rule.target;
            return true;
        }
    }
    return false;
}

QString audioTargetText(AudioTarget target)
{
    const TargetRule *rule = ruleOf(target);
    return rule ? QLatin1String(rule->name) : QStringLiteral("keep");
}

int readAudioKbps(const QString &text)
{
    bool ok = false;
    const int kbps = text.toInt(&ok);
    // Text with a unit, such as "192k", does not convert and gives -1 like a number out of range.
    return ok && kbps >= MinAudioKbps && kbps <= MaxAudioKbps ? kbps : -1;
}

QString audioExtension(AudioTarget target, const QString &codec)
{
    const TargetRule *rule = ruleOf(target);
    return rule ? QLatin1String(rule->name) : keptExtension(codec);
}

QStringList audioCodecArguments(AudioTarget target, const QString &codec, int kbps)
{
    const TargetRule *rule = ruleOf(target);
    // A copy has no use for `kbps`. For the opus target at 128, an "opus" stream is copied, while
    // an "aac" one gives "-c:a libopus -b:a 128k".
    if (!rule || rule->codecs.contains(codec))
        return {QStringLiteral("-c:a"), QStringLiteral("copy")};
    return {QStringLiteral("-c:a"), QLatin1String(rule->encoder), QStringLiteral("-b:a"),
            QStringLiteral("%1k").arg(kbps)};
}
