/*
 * Runs one parse and prints what it found. start hands the address to the parser, whose finished
 * signal leads to onParsed, and both leave through finish, which emits done. A stop request goes
 * straight to the parser and is noticed when it ends.
 */
#include "infocommand.h"

#include "console.h"
#include "enginesession.h"
#include "engineversion.h"
#include "exitcodes.h"
#include "inforeport.h"
#include "libraryhome.h"
#include "pageparse.h"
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
    // A parse that cannot begin is reported at once instead of waiting for the parser's signal.
    if (!m_parser->start(parseRequest(m_options, m_options.url)))
        finish(ExitFailed, m_session.withLogFile(m_parser->startFailure()));
}

void InfoCommand::onParsed()
{
    // Tested before the failure, so that a parse cut short by the user counts as stopped.
    if (m_stopSignals.requested())
        return finish(ExitStopped, QStringLiteral("stopped"));
    if (const QString failure = parseFailure(*m_parser, m_session, m_options, m_options.url); !failure.isEmpty())
        return finish(ExitFailed, failure);
    const QList<VideoRecord> &records = m_parser->records();
    const QList<DocumentFacts> facts = readDocumentFacts(m_parser->infoDocument());
    // The engine's version is read only for JSON.
    Console::out(m_options.json ? infoJson(records, facts, readEngineInfo(libraryFile()).version)
                                : infoText(records, facts).toUtf8());
    finish(ExitSuccess);
}

void InfoCommand::finish(int exitCode, const QString &message)
{
    if (!message.isEmpty())
        Console::fail(message);
    Q_EMIT done(exitCode);
}
