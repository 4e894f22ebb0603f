#pragma once

#include "commandline.h"
#include "downloadplan.h"

#include <QObject>

class DownloadJob;
class EngineSession;
class ParserJob;
class ProgressView;
class StopSignals;
class StreamMerger;

// reelsift get: reads the page, downloads one rendition of one video and,
// for a video and audio pair, merges the two files.
class GetCommand : public QObject
{
    Q_OBJECT
public:
    GetCommand(Options options, const EngineSession &session, const StopSignals &stopSignals,
               QObject *parent = nullptr);

    void start();

Q_SIGNALS:
    void done(int exitCode);

private:
    void onParsed();
    void onStopRequested();
    // What keeps the download from starting, or an empty text.
    QString missingPrerequisite(const Rendition &rendition) const;
    void startDownload();
    void onDownloaded();
    void startMerge();
    void onMerged();
    void finish(int exitCode, const QString &message = {});

    Options m_options;
    const EngineSession &m_session;
    const StopSignals &m_stopSignals;
    ParserJob *m_parser = nullptr;
    DownloadJob *m_download = nullptr;
    ProgressView *m_progress = nullptr;
    StreamMerger *m_merger = nullptr;
    DownloadPlan m_plan;
    QString m_ffmpeg;
};
