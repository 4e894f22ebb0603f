#pragma once

#include "mediainfo.h"

#include <QJsonObject>
#include <QString>

// What a host shows for a rendition: "WIDTH x HEIGHT" when both are known,
// else the quality that a marker in the format's text names, else the text.
QString formatLabel(const QString &text, int width, int height);

// Adds the renditions of one video's part of the document to `record`: every
// entry of "formats", the video and audio of "requested_formats" as the
// chosen pair, or the video itself as its only rendition when it has neither.
void readFormats(const QJsonObject &video, MediaInfo *record);
