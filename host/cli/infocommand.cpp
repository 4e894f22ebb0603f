#include "infocommand.h"

#include "console.h"
#include "enginesession.h"
#include "engineversion.h"
#include "exitcodes.h"
#include "inforeport.h"
#include "libraryhome.h"
#include "parserjob.h"
#include "stopsignals.h"

InfoCommand::InfoCommand(Options options, const EngineSession &session, const StopSignals &stopSignals,
                         QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_session(session)
    , m_stopSignals(stopSignals)
    , m_parser(new ParserJob(session, this))
{
    connect(m_parser, &ParserJob::finished, this, &InfoCommand::onParsed);
    connect(&stopSignals, &StopSignals::stopRequested, m_parser, &ParserJob::stop);
}

void InfoCommand::start()
{
    if (!m_parser->start({m_options.url, m_options.proxy, m_options.thumbnailsFolder, m_options.timeoutSeconds,
                          {m_options.jsRuntime}}))
        finish(ExitFailed, m_session.withLogFile(m_parser->startFailure()));
}

void InfoCommand::onParsed()
{
    if (m_stopSignals.requested())
        return finish(ExitStopped, QStringLiteral("stopped"));
    const QList<VideoRecord> &records = m_parser->records();
    if (records.isEmpty() && m_parser->timedOut())
        return finish(ExitFailed, m_session.withLogFile(m_parser->timeoutMessage() + QStringLiteral(" (see --timeout)")));
    if (records.isEmpty())
        return finish(ExitFailed, m_session.withLogFile(QStringLiteral("no video found at %1").arg(m_options.url)));
    Console::out(m_options.json ? infoJson(records, readEngineInfo(libraryFile()).version) : infoText(records).toUtf8());
    finish(ExitSuccess);
}

void InfoCommand::finish(int exitCode, const QString &message)
{
    if (!message.isEmpty())
        Console::fail(message);
    Q_EMIT done(exitCode);
}
