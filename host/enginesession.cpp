#include "enginesession.h"

#include "reelsiftlib.h"

#include <QDate>
#include <QFile>

EngineSession::EngineSession(const QString &logFolder)
    : m_logFolder(logFolder)
{
    InitLizePython();
}

EngineSession::~EngineSession()
{
    FinalizePython();
}

Reelsiftlib *EngineSession::createWorker(QObject *parent) const
{
    const QByteArray folder = QFile::encodeName(m_logFolder);
    return Creat(parent, folder.constData());
}

QString EngineSession::logFile() const
{
    // The library joins folder and name with its own "/" even though the
    // folder text already ends in one.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    return QStringLiteral("%1/%2_Reelsiftlib.log").arg(m_logFolder, day);
}

QString EngineSession::withLogFile(const QString &message) const
{
    return QStringLiteral("%1 (library log: %2)").arg(message, logFile());
}
