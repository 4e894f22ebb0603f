#pragma once

#include <QString>

// Where the engine inside a library file came from, as the build or the last
// 'reelsift engine install' recorded it in reelsift-engine.json beside the
// library. The record only informs: nothing is decided by it.
struct EngineOrigin {
    QString kind;   // "folder", "wheel" or "zip program"; empty when not recorded
    QString source; // the folder or file it was read from
};

// The record for the engine of version `version`; a record that is missing,
// unreadable or written for another version counts as not recorded.
EngineOrigin readEngineOrigin(const QString &libraryFile, const QString &version);

// "folder /usr/lib/python3/dist-packages/yt_dlp", printable on a terminal, or
// "where it came from: not recorded".
QString originText(const EngineOrigin &origin);
