#pragma once

#include "downloadplan.h"

#include <QSet>

// What lies at one of a download's file names.
enum class NameState {
    Free,    // nothing
    Partial, // a partial download that this program started, to be continued
    Busy,    // such a partial download that another download is writing now
    Taken,   // anything else: a finished download, the user's own file, a link
};

NameState nameState(const QString &file);

struct TargetChoice {
    DownloadPlan plan;      // empty streamFiles when no name is usable
    QString busyFile;       // set when another download is writing the first usable name
};

// The plan for the first of NAME, "NAME (1)" ... "NAME (99)" whose stream
// files are free or partial downloads to continue and whose merged file (when
// `merge`) is free: a download never writes over what it did not start.
// The files in `claimed`, those the host has planned for its other downloads
// of this run, count as taken. `madeExtensions` name the files NAME.EXT made
// from the download afterwards (an audio file); each must be free too, unless
// it is a stream file.
TargetChoice chooseTarget(const Rendition &rendition, const QString &folder, const QString &name,
                          const QString &proxy, const QString &ffmpeg, bool merge,
                          const QSet<QString> &claimed = {}, const QStringList &madeExtensions = {});

// The first of `files` that another download is writing, or an empty text.
QString busyFile(const QStringList &files);
