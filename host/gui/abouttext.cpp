/*
 * Builds the About text as a list of lines joined by newlines, asking readEngineInfo() for the
 * engine's record at each call.
 */
#include "abouttext.h"

#include "engineversion.h"

#include <QCoreApplication>
#include <QStringList>

QString aboutText(const QString &libraryFile)
{
    // The empty string gives the blank line under the description. qVersion() is the Qt running
    // now and QT_VERSION_STR the one compiled against, so the two can differ.
    return QStringList{
        QCoreApplication::translate("aboutText", "Reelsift %1").arg(QStringLiteral(REELSIFT_VERSION)),
        QCoreApplication::translate("aboutText", "Finds the videos of a web page and downloads them."),
        QString(),
        QCoreApplication::translate("aboutText", "Qt %1 (built with %2)")
            .arg(QLatin1String(qVersion()), QStringLiteral(QT_VERSION_STR)),
        QCoreApplication::translate("aboutText", "Engine: %1").arg(engineLabel(readEngineInfo(libraryFile))),
        QCoreApplication::translate("aboutText", "Python %1, embedded in the library")
            .arg(QStringLiteral(REELSIFT_PYTHON_VERSION)),
        QCoreApplication::translate("aboutText", "Library: %1").arg(libraryFile),
    }.join(QLatin1Char('\n'));
}
