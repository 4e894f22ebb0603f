#pragma once

#include "reelsiftlib.h"
#include "renditionchoice.h"

#include <QStringList>

// Everything a download needs: the library's parameter, the files the engine
// writes, and for a pair the file the two streams are merged into.
struct DownloadPlan {
    DownloadParameter parameter;
    QStringList streamFiles;
    QString mergedFile; // empty for a single stream
};

// `folder` is a folder text ending in "/"; the engine appends the names to it.
DownloadPlan planDownload(const Rendition &rendition, const QString &folder, const QString &name,
                          const QString &proxy, const QString &ffmpeg);
