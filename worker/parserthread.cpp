/*
 * Holds one job's inputs, runs the job on the worker's thread in the mode chosen beforehand, and
 * keeps its results for callers on other threads. The setters for addresses, paths, callback and
 * mode store their values without a lock, so they belong before the thread starts. Stop requests
 * travel through an atomic flag, results through m_resultLock, and host callbacks through
 * m_reportLock. The free functions at the end reach what the interface lacks by casting the worker
 * to the concrete class.
 */
#include "parserthread.h"

#include "logmanager.h"
#include "reelsiftjob.h"
#include "pythonhost.h"

ParserThread::ParserThread(QObject *parent, const char *logPath)
    : Reelsiftlib(parent)
    , m_mediaInfoList(std::make_unique<MediaInfoList>())
{
    OpenLog("Reelsiftlib", logPath, 5, 2, 0);
}

ParserThread::~ParserThread()
{
    ClearMediaInfoList();
}

void ParserThread::ClearMediaInfoList()
{
    // The list holds plain pointers, so the records are deleted first and the pointers dropped
    // after; without the second step the next clearing would delete them again.
    qDeleteAll(*m_mediaInfoList);
    m_mediaInfoList->clear();
}

void ParserThread::run()
{
    // FinishJob() reads m_workMode again at the end of a job, so the mode must stay the same while
    // one runs.
    if (m_workMode == DownloadMode)
        WorkDownloadMode();
    else
        WorkParserMode();
}

void ParserThread::SetupModulePath()
{
    setupScriptPath();
}

void ParserThread::Report(ParserThreadWorkMode mode, void *data)
{
    // The lock is not recursive and stays held during the callback, so the host's function must
    // not cause another report on the same thread.
    const std::lock_guard<std::mutex> lock(m_reportLock);
    if (m_callBackFunc)
        m_callBackFunc(m_userData, mode, m_identify, data);
}

void ParserThread::SetUrl(QString url) { m_url = std::move(url); }
void ParserThread::SetProxy(QString proxy) { m_proxy = std::move(proxy); }
void ParserThread::SetCertificatePtah(QString path) { m_certificatePath = std::move(path); }
void ParserThread::SetThumbnailsPath(QString path) { m_thumbnailsPath = std::move(path); }

void ParserThread::SetCallBackFunc(void *userData, WorkCallBack func)
{
    m_userData = userData;
    m_callBackFunc = func;
}

void ParserThread::SetIdentify(int identify) { m_identify = identify; }
int ParserThread::GetIdentify() { return m_identify; }
void ParserThread::SetWorkMode(ParserThreadWorkMode mode) { m_workMode = mode; }
void ParserThread::SetDownloadParameter(DownloadParameter parameter) { m_downloadParameter = std::move(parameter); }

// A download reads the flag; a parser job's page parse is told at once, as
// its engine may be waiting on the network for long.
void ParserThread::RequestStop()
{
    m_stopFlag.store(1);
    m_parseStop.notify();
}

void ParserThread::PauseDownload() { RequestStop(); }
// Only clears the flag; it does not start the thread again.
void ParserThread::ContinueDownload() { m_stopFlag.store(0); }
void ParserThread::StopDownload() { RequestStop(); }
int ParserThread::GetStatus() { return m_stopFlag.load(); }

bool ParserThread::SetJobOption(const QString &name, const QString &value)
{
    return m_jobOptions.set(name, value);
}

void ParserThread::FinishJob(const JobOutcome &outcome, const QByteArray &infoDocument)
{
    const std::lock_guard<std::mutex> lock(m_resultLock);
    m_lastOutcome = outcome;
    // A download leaves the document of the last parse in place, so a host can still fetch it
    // after using the same worker for both.
    if (m_workMode == ParserMode)
        m_lastInfoDocument = infoDocument;
}

JobOutcome ParserThread::LastJobOutcome() const
{
    // The returned copy is made before the lock is released, so a job finishing meanwhile cannot
    // change it halfway.
    const std::lock_guard<std::mutex> lock(m_resultLock);
    return m_lastOutcome;
}

QByteArray ParserThread::LastInfoDocument() const
{
    const std::lock_guard<std::mutex> lock(m_resultLock);
    return m_lastInfoDocument;
}

void ParserThread::SetDownloadInfo(DownloadCallBackInfo info)
{
    m_lastProgress.store(info.Progress);
    // The pointer leads to this call's own copy, so the callback may use it only until it returns.
    Report(DownloadMode, &info);
}

Reelsiftlib *Creat(QObject *parent, const char *logPath)
{
    // The flag starts out true and is cleared when the interpreter fails to start, so a worker can
    // also be created before InitLizePython().
    if (!pythonReady)
        return nullptr;
    return new ParserThread(parent, logPath);
}

// Workers are the library's own; a host's subclass of the interface has no
// options and no results of these kinds.
bool SetJobOption(Reelsiftlib *worker, const QString &name, const QString &value)
{
    // The cast gives null for a null worker as well as for another class, and both then answer
    // false.
    auto *thread = qobject_cast<ParserThread *>(worker);
    return thread && thread->SetJobOption(name, value);
}

JobOutcome LastJobOutcome(Reelsiftlib *worker)
{
    const auto *thread = qobject_cast<ParserThread *>(worker);
    return thread ? thread->LastJobOutcome() : JobOutcome();
}

QByteArray LastInfoDocument(Reelsiftlib *worker)
{
    const auto *thread = qobject_cast<ParserThread *>(worker);
    return thread ? thread->LastInfoDocument() : QByteArray();
}

DownloadProgressDetail ProgressDetail(Reelsiftlib *worker)
{
    const auto *thread = qobject_cast<ParserThread *>(worker);
    return thread ? thread->ProgressDetail() : DownloadProgressDetail();
}
