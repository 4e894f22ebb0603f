#pragma once

#include "mediainfo.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class ThumbnailFetcher;

// The videos that the engine's information document describes, in document
// order: one for a single video, one per entry for a playlist. A document
// that is not a JSON object describes none. Every record carries `pageUrl`;
// each record's picture is stored through `thumbnails`.
std::vector<std::unique_ptr<MediaInfo>> readDocument(const QByteArray &document, const QString &pageUrl,
                                                     ThumbnailFetcher &thumbnails);
