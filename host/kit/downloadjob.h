#pragma once

#include "jobsettings.h"
#include "reelsiftjob.h"
#include "reelsiftlib.h"

#include <QObject>

#include <atomic>

class EngineSession;

// One download job on its own worker. Progress arrives on the worker's
// thread with every block the engine reads, so the report only stores it and
// posts one progressed() at a time to the job's own thread.
class DownloadJob : public QObject
{
    Q_OBJECT
public:
    explicit DownloadJob(const EngineSession &session, QObject *parent = nullptr);
    // Stops a running job and waits for its worker.
    ~DownloadJob() override;

    // False when no worker could be made; finished() follows a true answer.
    bool start(const DownloadParameter &parameter, const JobSettings &settings = {});
    // Why start() answered false, for the user.
    QString startFailure() const { return m_startFailure; }
    // Asks the engine to stop at its next progress report.
    void stop();
    bool isRunning() const;

    int progress() const { return m_progress.load(std::memory_order_relaxed); }
    // The outcome code of the final report; DownloadFail until it arrived.
    DownloadOutcome outcome() const { return static_cast<DownloadOutcome>(m_outcome.load()); }
    // What the library said of the job, once finished() has been emitted.
    JobOutcome jobOutcome() const { return m_worker ? LastJobOutcome(m_worker) : JobOutcome(); }
    // Bytes, speed and time left of the running download, from any thread.
    DownloadProgressDetail progressDetail() const { return m_worker ? ProgressDetail(m_worker) : DownloadProgressDetail(); }

Q_SIGNALS:
    // On the job's thread, at most once per turn of its event loop.
    void progressed(int percent);
    // Emitted on the job's thread once the worker's thread has ended.
    void finished();

private:
    static void report(void *userData, ParserThreadWorkMode mode, int value, void *data);
    void deliverProgress();

    const EngineSession &m_session;
    Reelsiftlib *m_worker = nullptr;
    QString m_startFailure;
    std::atomic<int> m_progress{0};
    std::atomic<int> m_outcome{DownloadFail};
    std::atomic<bool> m_progressPosted{false};
};
