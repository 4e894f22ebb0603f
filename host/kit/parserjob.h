#pragma once

#include "jobsettings.h"
#include "mediarecords.h"
#include "reelsiftjob.h"
#include "reelsiftlib.h"

#include <QObject>

class EngineSession;
class QTimer;

// One parser job on its own worker: page address in, copied records out.
class ParserJob : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString url;
        QString proxy;
        QString thumbnailsFolder;
        int timeoutSeconds = 0; // 0: no limit
        JobSettings settings = {};
    };

    explicit ParserJob(const EngineSession &session, QObject *parent = nullptr);
    ~ParserJob() override;

    // False when no worker could be made; finished() follows a true answer.
    bool start(const Request &request);
    // Why start() answered false, for the user.
    QString startFailure() const { return m_startFailure; }
    // Asks the worker to stop reading the page; finished() follows soon.
    void stop();
    // Valid once finished() has been emitted.
    const QList<VideoRecord> &records() const { return m_records; }
    // What the library said of this job, and the information document it
    // read (empty when it found no video); valid once finished() has been
    // emitted.
    JobOutcome outcome() const { return m_worker ? LastJobOutcome(m_worker) : JobOutcome(); }
    QByteArray infoDocument() const { return m_worker ? LastInfoDocument(m_worker) : QByteArray(); }
    // The outcome's reason for a message that already says no video was
    // found: empty when that is all there is to say.
    QString failureReason() const;
    // Whether the time limit stopped the job.
    bool timedOut() const { return m_timedOut; }
    // What to tell the user when it did.
    QString timeoutMessage() const;

Q_SIGNALS:
    // Emitted on the job's thread once the worker's thread has ended.
    void finished();

private:
    static void report(void *userData, ParserThreadWorkMode mode, int value, void *data);
    void startTimeLimit(int seconds);
    void onTimeLimit();

    const EngineSession &m_session;
    Reelsiftlib *m_worker = nullptr;
    QTimer *m_timeLimit = nullptr;
    QString m_url;
    QString m_startFailure;
    int m_timeoutSeconds = 0;
    bool m_timedOut = false;
    // Written on the worker's thread inside the report, read after finished().
    QList<VideoRecord> m_records;
};
