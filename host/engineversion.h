#pragma once

#include <QString>

// Which engine the script archive inside a library file holds, as its
// builder recorded it in the archive's engine.json; read from the file, not
// from any engine installed on the machine.
struct EngineInfo {
    QString version; // "2025.04.30"
    QString source;  // the folder or file it was built from
    QString kind;    // "folder", "wheel" or "zip program"
    QString error;   // empty when the record was read
};

EngineInfo readEngineInfo(const QString &libraryFile);

// "yt-dlp 2025.04.30", or the reason why the version is unknown.
QString engineLabel(const EngineInfo &info);
