#pragma once

#include "engineupdate.h"

#include <functional>

// The kit's calls that ask Debian's archive, as the window makes them: both
// block, so the window runs them off its own thread. Tests give calls of
// their own in the archive's place.
struct EngineActions {
    std::function<EngineCheckResult(const QString &libraryFile)> check = checkEngine;
    std::function<EngineInstallResult(const QString &libraryFile, const EngineCheckResult &check)> update =
        updateEngineFromArchive;
};

// "yt-dlp 2026.12.06 is available (Debian stable-backports)": what a check
// found newer than the packed engine.
QString availableUpdateText(const EngineCheckResult &check);
