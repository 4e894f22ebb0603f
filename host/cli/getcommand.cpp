/*
 * Gathers the addresses, runs a limited number of pages at once and folds their results into one
 * exit code. startPages fills the free places; onPageFinished frees one and calls it again, until
 * nothing runs and finishRun reports. Results collect in m_items, and the pages share m_claimed.
 */
#include "getcommand.h"

#include "addresslist.h"
#include "console.h"
#include "exitcodes.h"
#include "stopsignals.h"

namespace {

// A stopped item is work left over, not a failure.
bool failed(const ItemResult &item)
{
    return item.result.exitCode != ExitSuccess && item.result.exitCode != ExitStopped;
}

// "2 of 3 downloaded; entry 1 failed: the server answered HTTP 404"
QString summary(const QVector<ItemResult> &items)
{
    int downloaded = 0;
    bool stopped = false;
    QStringList failures;
    for (const ItemResult &item : items) {
        downloaded += item.result.exitCode == ExitSuccess;
        stopped = stopped || item.result.exitCode == ExitStopped;
        if (failed(item))
            failures << QStringLiteral("%1 failed: %2").arg(item.label, item.result.reason);
    }
    QString text = QStringLiteral("%1 of %2 downloaded").arg(downloaded).arg(items.size());
    if (!failures.isEmpty())
        text += QStringLiteral("; ") + failures.join(QStringLiteral("; "));
    if (stopped)
        text += QStringLiteral("; stopped, the same command resumes the rest");
    return text;
}

int runExitCode(const QVector<ItemResult> &items)
{
    bool anyFailed = false;
    bool allUsage = true;
    for (const ItemResult &item : items) {
        // One stopped item outranks failures, even those found before it.
        if (item.result.exitCode == ExitStopped)
            return ExitStopped;
        anyFailed = anyFailed || failed(item);
        allUsage = allUsage && item.result.exitCode == ExitUsage;
    }
    // Usage is reported only when every item ended that way: 64 and 64 give 64, but 64 and 0 give
    // 2.
    return !anyFailed ? ExitSuccess : allUsage ? ExitUsage : ExitFailed;
}

} // namespace

GetCommand::GetCommand(Options options, const EngineSession &session, const StopSignals &stopSignals,
                       QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_session(session)
    , m_stopSignals(stopSignals)
{
    connect(&stopSignals, &StopSignals::stopRequested, this, &GetCommand::onStopRequested);
}

void GetCommand::start()
{
    if (!m_options.url.isEmpty())
        m_addresses << m_options.url;
    if (!m_options.batchFile.isEmpty()) {
        QString error;
        m_addresses << readBatchFile(m_options.batchFile, &error);
        if (!error.isEmpty()) {
            Console::fail(error);
            return Q_EMIT done(ExitUsage);
        }
    }
    // Any of these may bring more than one result, which switches the run to labelled messages and
    // a summary.
    m_several = m_addresses.size() > 1 || m_options.allEntries || !m_options.entries.isEmpty();
    startPages();
}

void GetCommand::startPages()
{
    // Progress bars of downloads at once would draw over each other.
    const bool showProgress = m_options.jobs == 1;
    // Needs jobs to be at least 1; with 0 no page would start and done would not be emitted.
    while (m_running.size() < m_options.jobs && m_nextAddress < m_addresses.size()) {
        const QString &url = m_addresses.at(m_nextAddress++);
        auto *page = new PageGet(m_options, url, m_addresses.size() > 1, m_session, m_stopSignals, m_claimed,
                                 showProgress, this);
        connect(page, &PageGet::itemFinished, this, &GetCommand::onItemFinished);
        // Queued, so that a page ending inside start() does not change m_running during this loop,
        // or during the one in onStopRequested.
        connect(page, &PageGet::finished, this, &GetCommand::onPageFinished, Qt::QueuedConnection);
        m_running << page;
        page->start();
    }
}

void GetCommand::onItemFinished(const ItemResult &item)
{
    m_items << item;
    // In a run of one download finishRun prints the message, so printing it here would show it
    // twice.
    if (!m_several || item.result.message.isEmpty() || item.result.exitCode == ExitSuccess)
        return;
    // The label is put in front only when the message does not already contain it.
    Console::fail(item.label == item.result.message || item.result.message.contains(item.label)
                      ? item.result.message
                      : QStringLiteral("%1: %2").arg(item.label, item.result.message));
}

void GetCommand::onPageFinished()
{
    auto *page = qobject_cast<PageGet *>(sender());
    // The place must be free before startPages counts the running pages.
    m_running.removeOne(page);
    page->deleteLater();
    // A stop leaves the pages not yet begun for the next run.
    for (; m_stopSignals.requested() && m_nextAddress < m_addresses.size(); ++m_nextAddress)
        m_items << ItemResult{m_addresses.at(m_nextAddress), {ExitStopped, QString(), QStringLiteral("stopped")}};
    // After a stop the loop above has used up the addresses, so this starts nothing.
    startPages();
    if (m_running.isEmpty())
        finishRun();
}

void GetCommand::onStopRequested()
{
    for (PageGet *page : std::as_const(m_running))
        page->stop();
}

void GetCommand::finishRun()
{
    // A single address that gave no result or several still goes to the summary.
    if (!m_several && m_items.size() == 1) {
        if (!m_items.first().result.message.isEmpty())
            Console::fail(m_items.first().result.message);
        return Q_EMIT done(m_items.first().result.exitCode);
    }
    const int exitCode = runExitCode(m_items);
    if (exitCode == ExitSuccess)
        Console::err(summary(m_items) + QLatin1Char('\n'));
    else
        Console::fail(summary(m_items));
    Q_EMIT done(exitCode);
}
