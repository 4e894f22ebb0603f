/*
 * Configures one worker for a parser job and keeps copies of what it reports. The static report()
 * finds the job through the userData pointer and fills m_records; the end of the worker's thread
 * is then passed on as finished(), after which the records may be read.
 */
#include "parserjob.h"

#include "enginesession.h"

#include <QDir>

ParserJob::ParserJob(const EngineSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

bool ParserJob::start(const Request &request)
{
    m_worker = m_session.createWorker(this);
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
    // Connected before the worker starts, so even a thread that ends at once is noticed.
    connect(m_worker, &QThread::finished, this, &ParserJob::finished);
    m_worker->start();
    return true;
}

void ParserJob::report(void *userData, ParserThreadWorkMode mode, int, void *data)
{
    auto *self = static_cast<ParserJob *>(userData);
    // Copied within the report because the worker owns the list and may release it later.
    if (mode == ParserMode && data)
        self->m_records = copyRecords(*static_cast<const MediaInfoList *>(data));
}
