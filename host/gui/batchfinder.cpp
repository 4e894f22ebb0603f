/*
 * Runs one ParserJob at a time over the address list; each answer leads to the next find until the
 * list ends or a stop was asked for. m_next moves on before its job starts, so done() subtracts
 * the running one: with the third address running, m_next is 3 and done() gives 2.
 */
#include "batchfinder.h"

#include "enginesession.h"
#include "findfailure.h"

BatchFinder::BatchFinder(const EngineSession &session, ParserJob::Request request, QStringList addresses,
                         QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_request(std::move(request))
    , m_addresses(std::move(addresses))
{
}

void BatchFinder::start()
{
    findNext();
}

void BatchFinder::stop()
{
    m_stopped = true;
    if (m_job)
        m_job->stop();
}

void BatchFinder::findNext()
{
    if (m_stopped || m_next >= m_addresses.size())
        return Q_EMIT finished();
    m_request.url = m_addresses.at(m_next++);
    m_job = new ParserJob(m_session, this);
    connect(m_job, &ParserJob::finished, this, &BatchFinder::onFound);
    if (m_job->start(m_request))
        return;
    FoundAddress answer{m_request.url, {}, m_session.withLogFile(m_job->startFailure())};
    delete m_job;
    m_job = nullptr;
    Q_EMIT found(answer);
    findNext();
}

void BatchFinder::onFound()
{
    if (m_stopped && m_job->records().isEmpty()) {
        // Stopped: not a failure of the address.
        m_job->deleteLater();
        m_job = nullptr;
        return Q_EMIT finished();
    }
    FoundAddress answer{m_request.url, foundVideos(*m_job), {}};
    if (answer.videos.isEmpty())
        answer.failure = findFailureMessage(m_session, *m_job, m_request.url);
    // This slot runs inside the job's own signal, so the job is deleted later. m_job is cleared
    // before found() so that done() already counts this address.
    m_job->deleteLater();
    m_job = nullptr;
    Q_EMIT found(answer);
    findNext();
}
