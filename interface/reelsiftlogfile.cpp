/*
 * Converts the log's path from the file system's encoding to a QString.
 */
#include "reelsiftlogfile.h"

#include "logmanager.h"

#include <QFile>

QString ReelsiftLogFilePath()
{
    return QFile::decodeName(OpenLogFilePath().c_str());
}
