/*
 * Ties the interpreter's start and stop to one object, with the optional output capture opened
 * before and closed after it so that its first and last words are caught, and hands out workers
 * that share one log folder.
 */
#include "enginesession.h"

#include "engineoutput.h"
#include "jobsettings.h"
#include "libraryrules.h"

#include "reelsiftlib.h"

#include <QFile>

EngineSession::EngineSession(const QString &logFolder, int messageDescriptor)
    : m_logFolder(logFolder)
{
    if (messageDescriptor >= 0)
        m_output = std::make_unique<EngineOutput>(logFolder, messageDescriptor);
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
    return Creat(parent, m_logFolder.isNull() ? nullptr : folder.constData());
}

Reelsiftlib *EngineSession::createWorker(QObject *parent, const JobSettings &settings, QString *failure) const
{
    // Held without a parent until the settings are accepted, so that a refused worker is deleted
    // on return. An empty text in failure means success.
    std::unique_ptr<Reelsiftlib> worker(createWorker(nullptr));
    *failure = worker ? applyJobSettings(worker.get(), settings)
                      : QStringLiteral("the embedded Python interpreter did not start");
    if (!failure->isEmpty())
        return nullptr;
    worker->setParent(parent);
    return worker.release();
}

QString EngineSession::logFile() const
{
    return libraryLogFile(m_logFolder);
}

QString EngineSession::withLogFile(const QString &message, const QString &reason) const
{
    if (reason.isEmpty())
        return QStringLiteral("%1 (library log: %2)").arg(message, logFile());
    return QStringLiteral("%1: %2 (library log: %3)").arg(message, reason, logFile());
}
