#pragma once

#include "renditionchoice.h"

// A frame-size limit a user names: "best", a height such as "720", or "audio".
struct QualityLimit {
    enum Kind { Best, MaxHeight, AudioOnly };
    Kind kind = Best;
    int height = 0; // for MaxHeight
};

// The heights a user may name, largest first.
const QList<int> &qualityHeights();

// "best", "audio" or one of qualityHeights(); false for anything else.
bool readQualityLimit(const QString &text, QualityLimit *limit);

// The record's best audio-only rendition: the chosen pair's audio, else the
// last audio-only one listed (the engine lists worst to best).
std::optional<MediaFormat> bestAudio(const VideoRecord &record);

// What the limit picks from the record. Best: chooseRendition()'s choice.
// MaxHeight: the largest frame whose height is at most the limit, a
// video-only one with bestAudio() when there is one; renditions of unknown
// frame are taken only when no rendition tells its frame. AudioOnly:
// bestAudio(). Null with `error` set when nothing fits.
std::optional<Rendition> chooseByQuality(const VideoRecord &record, const QualityLimit &limit, QString *error);

// The stream an audio file is made from: rendition `formatNumber` when it is
// not -1, else bestAudio(), else the audio of chooseRendition()'s choice (a
// rendition with its own audio, or the pair's audio).
std::optional<Rendition> chooseAudioSource(const VideoRecord &record, int formatNumber, QString *error);
