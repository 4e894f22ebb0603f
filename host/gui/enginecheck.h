#pragma once

#include "engineupdate.h"

#include <QDateTime>

#include <functional>

// The kit's calls that ask Debian's archive, as the window makes them: both
// block, so the window runs them off its own thread. Tests give calls of
// their own in the archive's place.
struct EngineActions {
    std::function<EngineCheckResult(const QString &libraryFile)> check = checkEngine;
    std::function<EngineInstallResult(const QString &libraryFile, const EngineCheckResult &check)> update =
        updateEngineFromArchive;
};

// Whether the program asks the archive at this start: only when the user
// wants it, and at most once a day. A last check later than `now` (a clock
// set back) does not hold the next one off.
bool engineCheckDue(bool checkAtStart, const QDateTime &lastCheck, const QDateTime &now);

// "yt-dlp 2026.12.06 is available (Debian stable-backports)": what a check
// found newer than the packed engine.
QString availableUpdateText(const EngineCheckResult &check);
