/*
 * Compares the last check's time with the present one to tell whether a new check is due, and
 * words the update a check found.
 */
#include "enginecheck.h"

#include <QCoreApplication>

namespace {

constexpr qint64 kSecondsBetweenChecks = 24 * 60 * 60;

} // namespace

bool engineCheckDue(bool checkAtStart, const QDateTime &lastCheck, const QDateTime &now)
{
    if (!checkAtStart)
        return false;
    // An invalid time stands for no check yet.
    if (!lastCheck.isValid() || lastCheck > now)
        return true;
    return lastCheck.secsTo(now) >= kSecondsBetweenChecks;
}

QString availableUpdateText(const EngineCheckResult &check)
{
    return QCoreApplication::translate("EngineCheck", "yt-dlp %1 is available (Debian %2)")
        .arg(check.newest, check.suite);
}
