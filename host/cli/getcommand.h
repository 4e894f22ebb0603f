#pragma once

#include "commandline.h"
#include "documentfacts.h"
#include "downloadplan.h"

#include <QObject>

class DownloadJob;
class EngineSession;
class MediaFinisher;
class SubtitleFetcher;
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
    // After the download: the subtitles beside the file, then what ffmpeg
    // does to the file, then the names of the files made.
    void afterDownload(const QStringList &mediaFiles);
    void onSubtitlesFetched();
    void startFinish();
    void onFinished();
    void report();
    void finish(int exitCode, const QString &message = {});

    Options m_options;
    const EngineSession &m_session;
    const StopSignals &m_stopSignals;
    ParserJob *m_parser = nullptr;
    DownloadJob *m_download = nullptr;
    ProgressView *m_progress = nullptr;
    StreamMerger *m_merger = nullptr;
    SubtitleFetcher *m_fetcher = nullptr;
    MediaFinisher *m_finisher = nullptr;
    DownloadPlan m_plan;
    QString m_ffmpeg;
    QString m_ffprobe;
    DocumentFacts m_facts;
    QString m_title;
    QString m_thumbnail;
    QStringList m_mediaFiles; // one, or the two streams of a pair kept apart
    QStringList m_subtitleFiles;
};
