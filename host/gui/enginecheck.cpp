#include "enginecheck.h"

#include <QCoreApplication>

QString availableUpdateText(const EngineCheckResult &check)
{
    return QCoreApplication::translate("EngineCheck", "yt-dlp %1 is available (Debian %2)")
        .arg(check.newest, check.suite);
}
