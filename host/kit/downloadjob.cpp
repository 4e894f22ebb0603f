#include "downloadjob.h"

#include "enginesession.h"

DownloadJob::DownloadJob(const EngineSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

DownloadJob::~DownloadJob()
{
    // A worker's thread must have ended before the worker goes.
    stop();
    if (m_worker)
        m_worker->wait();
}

bool DownloadJob::start(const DownloadParameter &parameter, const JobSettings &settings)
{
    m_worker = m_session.createWorker(this, settings, &m_startFailure);
    if (!m_worker)
        return false;
    m_worker->SetDownloadParameter(parameter);
    m_worker->SetCallBackFunc(this, &DownloadJob::report);
    m_worker->SetIdentify(2);
    m_worker->SetWorkMode(DownloadMode);
    connect(m_worker, &QThread::finished, this, &DownloadJob::finished);
    m_worker->start();
    return true;
}

void DownloadJob::stop()
{
    if (m_worker)
        m_worker->StopDownload();
}

bool DownloadJob::isRunning() const
{
    return m_worker && m_worker->isRunning();
}

void DownloadJob::report(void *userData, ParserThreadWorkMode mode, int, void *data)
{
    auto *self = static_cast<DownloadJob *>(userData);
    if (mode != DownloadMode || !data)
        return;
    const auto *info = static_cast<const DownloadCallBackInfo *>(data);
    self->m_progress.store(info->Progress, std::memory_order_relaxed);
    // Status 0 marks a running report; the final one carries the outcome.
    if (info->Status != 0)
        self->m_outcome.store(info->Status);
    // The worker is the job's child and ends before the job does, so the
    // queued call never outlives the job.
    if (!self->m_progressPosted.exchange(true))
        QMetaObject::invokeMethod(self, &DownloadJob::deliverProgress, Qt::QueuedConnection);
}

void DownloadJob::deliverProgress()
{
    m_progressPosted.store(false);
    Q_EMIT progressed(progress());
}
