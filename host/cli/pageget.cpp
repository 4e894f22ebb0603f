/*
 * Reads one page with a ParserJob, then downloads the chosen videos in turn. start() leads to
 * onParsed(), which turns the options into the index list m_chosen; startNext() and onEntryDone()
 * then alternate, with m_next as the position in that list, until finished() is emitted. The
 * options, session, stop signals and claimed set are held by reference and must outlive the
 * object.
 */
#include "pageget.h"

#include "enginesession.h"
#include "entrylist.h"
#include "exitcodes.h"
#include "pageparse.h"
#include "parserjob.h"
#include "stopsignals.h"

#include <QJsonDocument>
#include <QJsonObject>

PageGet::PageGet(const Options &options, const QString &url, bool withAddress, const EngineSession &session,
                 const StopSignals &stopSignals, QSet<QString> &claimed, bool showProgress, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_url(url)
    , m_withAddress(withAddress)
    , m_session(session)
    , m_stopSignals(stopSignals)
    , m_claimed(claimed)
    , m_showProgress(showProgress)
    , m_parser(new ParserJob(session, this))
{
    connect(m_parser, &ParserJob::finished, this, &PageGet::onParsed);
}

void PageGet::start()
{
    // A failed start emits both signals before start() returns, so the receiver must be connected
    // by then.
    if (!m_parser->start(parseRequest(m_options, m_url)))
        finishPage(ExitFailed, m_session.withLogFile(m_parser->startFailure()), m_parser->startFailure());
}

void PageGet::stop()
{
    // This ends only what is running; it is m_stopSignals.requested() that keeps startNext() from
    // going on.
    m_parser->stop();
    if (m_entry)
        m_entry->stop();
}

QString PageGet::label(int entry) const
{
    const bool several = m_options.allEntries || !m_options.entries.isEmpty();
    if (!m_withAddress)
        return QStringLiteral("entry %1").arg(entry);
    return several ? QStringLiteral("%1 entry %2").arg(m_url).arg(entry) : m_url;
}

// Reports the page as a single item labelled with its address, whatever m_withAddress says, and
// ends the run.
void PageGet::finishPage(int exitCode, const QString &message, const QString &reason)
{
    Q_EMIT itemFinished(ItemResult{m_url, {exitCode, message, reason}});
    Q_EMIT finished();
}

void PageGet::onParsed()
{
    // Asked first, so that a reading cut short counts as stopped and not as a failed page.
    if (m_stopSignals.requested())
        return finishPage(ExitStopped, QStringLiteral("stopped before the download began"), QStringLiteral("stopped"));
    if (const QString failure = parseFailure(*m_parser, m_session, m_options, m_url); !failure.isEmpty())
        return finishPage(ExitFailed, failure, shortParseFailure(*m_parser, m_options));
    const QList<VideoRecord> &records = m_parser->records();
    QString error;
    if (m_options.allEntries) {
        for (int i = 0; i < records.size(); ++i)
            m_chosen << i;
    } else if (!m_options.entries.isEmpty()) {
        m_chosen = chosenEntries(m_options.entries, records.size(), &error);
    } else if (m_options.entry >= records.size()) {
        // Entries count from 0: a page with 3 records has 0, 1 and 2, so 3 is refused.
        error = QStringLiteral("there is no video %1 (the page has %2)").arg(m_options.entry).arg(records.size());
    } else {
        m_chosen << m_options.entry;
    }
    if (!error.isEmpty())
        return finishPage(ExitUsage, error, error);
    const QJsonObject document = QJsonDocument::fromJson(m_parser->infoDocument()).object();
    m_fields = readNameFields(document, records);
    m_facts = readDocumentFacts(document);
    startNext();
}

void PageGet::startNext()
{
    // What a stop leaves unstarted counts as stopped.
    for (; m_next < m_chosen.size() && m_stopSignals.requested(); ++m_next)
        Q_EMIT itemFinished(
            ItemResult{label(m_chosen.at(m_next)), {ExitStopped, QString(), QStringLiteral("stopped")}});
    // After a stop during the first of three downloads, that one reports its own result, the loop
    // above reports the other two, and the run ends here.
    if (m_next >= m_chosen.size())
        return Q_EMIT finished();
    const int entry = m_chosen.at(m_next);
    m_entry = new EntryDownload(m_options, m_session, m_stopSignals, m_claimed, m_showProgress, this);
    // Queued, so that startNext() and the entry's own code have returned before onEntryDone() lets
    // the entry go.
    connect(m_entry, &EntryDownload::finished, this, &PageGet::onEntryDone, Qt::QueuedConnection);
    // m_fields needs an element for the entry; m_facts may be shorter, and default facts then take
    // its place.
    m_entry->start(m_parser->records().at(entry), m_fields.at(entry),
                   entry < m_facts.size() ? m_facts.at(entry) : DocumentFacts());
}

void PageGet::onEntryDone()
{
    Q_EMIT itemFinished(ItemResult{label(m_chosen.at(m_next)), m_entry->result()});
    m_entry->deleteLater();
    m_entry = nullptr;
    ++m_next;
    startNext();
}
