#pragma once

#include "mediarecords.h"

// What one download fetches: one stream, or a video stream and its audio.
struct Rendition {
    MediaFormat video;
    std::optional<MediaFormat> audio;
};

// Rendition `formatNumber` of the record, or with -1 the program's choice:
// the chosen pair when it is complete, else the audio-and-video rendition
// with the largest frame, else the first. Null with `error` set when the
// record offers nothing to download or the number is out of range.
std::optional<Rendition> chooseRendition(const VideoRecord &record, int formatNumber, QString *error);

// The pair's members are separate copies; they are found in the list by address.
int indexOfUrl(const QList<MediaFormat> &formats, const QString &url);
bool isPairMember(const RenditionPair &pair, const MediaFormat &format);
