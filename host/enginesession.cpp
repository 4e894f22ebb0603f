/*
 * Ties the embedded interpreter to the life of one object and adds the engine's own reason to
 * failure messages.
 */
#include "enginesession.h"

#include "engineoutput.h"
#include "enginereason.h"

#include "reelsiftlib.h"

#include <QDate>
#include <QFile>

EngineSession::EngineSession(const QString &logFolder)
    : m_logFolder(logFolder)
{
    m_output = std::make_unique<EngineOutput>(logFile());
    InitLizePython();
}

EngineSession::~EngineSession()
{
    FinalizePython();
    m_output.reset();
}

Reelsiftlib *EngineSession::createWorker(QObject *parent) const
{
    const QByteArray folder = QFile::encodeName(m_logFolder);
    // Forgets the previous job's error, so that withLogFile() does not give an old reason for a
    // new failure.
    m_output->clearError();
    return Creat(parent, folder.constData());
}

// The day is read at each call, so the name changes at midnight.
QString EngineSession::logFile() const
{
    // The library joins folder and name with its own "/" even though the
    // folder text already ends in one.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    return QStringLiteral("%1/%2_Reelsiftlib.log").arg(m_logFolder, day);
}

QString EngineSession::withLogFile(const QString &message) const
{
    const QString reason = engineReason(m_output->lastError());
    if (reason.isEmpty())
        return QStringLiteral("%1 (library log: %2)").arg(message, logFile());
    // A single arg() call fills all the places at once, so a "%1" inside the message or the reason
    // stays as it is.
    return QStringLiteral("%1: %2 (library log: %3)").arg(message, reason, logFile());
}
