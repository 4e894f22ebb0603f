#pragma once

#include <QString>

// Which engine the script archive inside a library file holds: the version
// its own ReelsiftDll/version.py assigns, read from the file without starting
// an interpreter and without looking at any engine installed on the machine.
struct EngineInfo {
    QString version; // "2025.04.30"
    QString error;   // empty when the version was read
};

EngineInfo readEngineInfo(const QString &libraryFile);

// "yt-dlp 2025.04.30", or the reason why the version is unknown.
QString engineLabel(const EngineInfo &info);
