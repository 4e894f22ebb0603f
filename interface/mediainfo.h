#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

// Records of a parser job. A host reads these directly inside the parser report
// and until the worker's next parser job; the worker owns and releases them.
// Field order and types are part of the library's binary interface.

enum FormatKind : qint32 {
    AudioAndVideo = 0,
    VideoOnly = 1,
    AudioOnly = 2,
};

struct MediaFormat {
    QString Url;
    QString Format;
    QString Label;
    qint64 FileSize = 0;
    QString Ext;
    FormatKind Kind = AudioAndVideo;
    qint32 Height = 0;
    qint32 Width = 0;
    QMap<QString, QString> HttpHeadersMap;
};

// The video and audio renditions chosen for a merged download. Owns both.
struct FormatPair {
    MediaFormat *Video = nullptr;
    MediaFormat *Audio = nullptr;

    FormatPair() = default;
    ~FormatPair()
    {
        delete Video;
        delete Audio;
    }
    Q_DISABLE_COPY(FormatPair)
};

// One video. Owns every rendition and pair its lists point to.
struct MediaInfo {
    qint64 Duration = 0;
    QString Url;
    QString Title;
    QString ThumbnailPath;
    QList<MediaFormat *> Formats;
    QList<FormatPair *> RequestedFormats;

    MediaInfo() = default;
    ~MediaInfo()
    {
        qDeleteAll(Formats);
        qDeleteAll(RequestedFormats);
    }
    Q_DISABLE_COPY(MediaInfo)
};

typedef QList<MediaInfo *> MediaInfoList;
