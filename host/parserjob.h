#pragma once

#include "mediarecords.h"
#include "reelsiftlib.h"

#include <QObject>

class EngineSession;

// One parser job on its own worker: page address in, copied records out.
class ParserJob : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString url;
        QString proxy;
        QString thumbnailsFolder;
    };

    explicit ParserJob(const EngineSession &session, QObject *parent = nullptr);

    // False when no worker could be made; finished() follows a true answer.
    bool start(const Request &request);
    // Valid once finished() has been emitted.
    const QList<VideoRecord> &records() const { return m_records; }

Q_SIGNALS:
    // Emitted on the main thread once the worker's thread has ended.
    void finished();

private:
    static void report(void *userData, ParserThreadWorkMode mode, int value, void *data);

    const EngineSession &m_session;
    Reelsiftlib *m_worker = nullptr;
    // Written on the worker's thread inside the report, read after finished().
    QList<VideoRecord> m_records;
};
