/*
 * Runs one page read on a worker thread and keeps copies of what it reports. start() sets up the
 * worker, its callback and the optional time limit; report() stores the records while the worker
 * runs, and the worker's end is passed on as finished(). Stopping, by the caller or by the time
 * limit, only asks the worker to end, so the job still completes through finished().
 */
#include "parserjob.h"

#include "enginesession.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <climits>

ParserJob::ParserJob(const EngineSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

ParserJob::~ParserJob()
{
    // A worker's thread must have ended before the worker goes.
    stop();
    if (m_worker)
        m_worker->wait();
}

bool ParserJob::start(const Request &request)
{
    m_worker = m_session.createWorker(this, request.settings, &m_startFailure);
    if (!m_worker)
        return false;
    // The library stores thumbnails only into an existing folder.
    QDir().mkpath(request.thumbnailsFolder);

    m_worker->SetUrl(request.url);
    m_worker->SetProxy(request.proxy);
    m_worker->SetThumbnailsPath(request.thumbnailsFolder);
    m_worker->SetCallBackFunc(this, &ParserJob::report);
    m_worker->SetIdentify(1);
    m_worker->SetWorkMode(ParserMode);
    // Connected before the worker starts, so that even a very short run cannot end unnoticed.
    connect(m_worker, &QThread::finished, this, &ParserJob::finished);
    m_url = request.url;
    startTimeLimit(request.timeoutSeconds);
    m_worker->start();
    return true;
}

void ParserJob::startTimeLimit(int seconds)
{
    m_timeoutSeconds = seconds;
    if (seconds <= 0)
        return;
    m_timeLimit = new QTimer(this);
    m_timeLimit->setSingleShot(true);
    connect(m_timeLimit, &QTimer::timeout, this, &ParserJob::onTimeLimit);
    // A job that ends in time stops its timer, so the limit does not fire afterwards.
    connect(m_worker, &QThread::finished, m_timeLimit, &QTimer::stop);
    // QTimer counts in int milliseconds; beyond that the limit is as good as none.
    m_timeLimit->start(int(std::min<qint64>(qint64(seconds) * 1000, INT_MAX)));
}

void ParserJob::onTimeLimit()
{
    // The worker may have ended just before the timer fired; such a job does not count as timed
    // out.
    if (!m_worker->isRunning())
        return;
    m_timedOut = true;
    stop();
}

void ParserJob::stop()
{
    if (m_worker && m_worker->isRunning())
        m_worker->StopDownload();
}

QString ParserJob::failureReason() const
{
    const JobOutcome jobOutcome = outcome();
    return jobOutcome.error == JobError::Unsupported ? QString() : jobOutcome.reason;
}

QString ParserJob::timeoutMessage() const
{
    return QStringLiteral("reading %1 took longer than %2 s").arg(m_url).arg(m_timeoutSeconds);
}

void ParserJob::report(void *userData, ParserThreadWorkMode mode, int, void *data)
{
    auto *self = static_cast<ParserJob *>(userData);
    // The records are copied during the call, and a later report replaces the earlier list.
    if (mode == ParserMode && data)
        self->m_records = copyRecords(*static_cast<const MediaInfoList *>(data));
}
