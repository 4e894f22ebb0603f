#pragma once

#include <QString>
#include <QStringList>

// What an audio file is saved as: the stream as the site has it, or one of
// three formats.
enum class AudioTarget { Keep, Mp3, M4a, Opus };

constexpr int MinAudioKbps = 8;
constexpr int MaxAudioKbps = 512;
constexpr int DefaultAudioKbps = 192;

// "keep", "mp3", "m4a" or "opus"; false for anything else.
bool readAudioTarget(const QString &text, AudioTarget *target);
// The text readAudioTarget() reads as `target`.
QString audioTargetText(AudioTarget target);
// A bit rate in kilobits a second from MinAudioKbps to MaxAudioKbps; -1 for
// anything else.
int readAudioKbps(const QString &text);

// The file extension for an audio stream of `codec` (ffprobe's codec name)
// saved as `target`.
QString audioExtension(AudioTarget target, const QString &codec);
// ffmpeg's arguments for the audio stream: a copy when the stream is in the
// target's codec already (m4a takes AAC and ALAC as they are), else the
// target's encoder at `kbps`.
QStringList audioCodecArguments(AudioTarget target, const QString &codec, int kbps);
