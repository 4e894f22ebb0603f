#pragma once

#include "mediainfo.h"

#include <QList>
#include <QString>

#include <optional>

// Copies of a parser job's records that the program owns: the worker's own
// records live only until its next parser job.

struct RenditionPair {
    std::optional<MediaFormat> video;
    std::optional<MediaFormat> audio;
};

struct VideoRecord {
    qint64 duration = 0;
    QString url;
    QString title;
    QString thumbnailPath;
    QList<MediaFormat> formats;
    QList<RenditionPair> requestedFormats;
};

QList<VideoRecord> copyRecords(const MediaInfoList &list);
