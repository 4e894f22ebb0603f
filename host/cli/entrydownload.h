#pragma once

#include "commandline.h"
#include "documentfacts.h"
#include "downloadplan.h"
#include "mediafinisher.h"
#include "nametemplate.h"

#include <QObject>
#include <QSet>

class DownloadJob;
class EngineSession;
class MediaFinisher;
class SubtitleFetcher;
class ProgressView;
class StopSignals;
class StreamMerger;
struct VideoRecord;

// How one download ended: the exit code it stands for, the message for
// the user (empty on success) and its reason alone, for a summary.
struct DownloadResult {
    int exitCode = 0;
    QString message;
    QString reason;
};

// What --audio, --audio-quality, --embed-subs and --embed-metadata ask of
// ffmpeg after the download.
FinishChoices finishChoices(const Options &options);

// Downloads one rendition of one video and, for a video and audio pair,
// merges the two files; prints the files it made on standard output.
class EntryDownload : public QObject
{
    Q_OBJECT
public:
    // `claimed` holds the files of the run's other downloads; the ones this
    // download plans are added to it.
    EntryDownload(const Options &options, const EngineSession &session, const StopSignals &stopSignals,
                  QSet<QString> &claimed, bool showProgress, QObject *parent = nullptr);

    // `facts` are what the document tells of the video beyond its record.
    void start(const VideoRecord &record, const NameFields &fields, const DocumentFacts &facts);
    void stop();
    const DownloadResult &result() const { return m_result; }

Q_SIGNALS:
    void finished();

private:
    // What keeps the download from starting, or an empty text.
    QString missingPrerequisite(const Rendition &rendition) const;
    QString fileName(const Rendition &rendition, NameFields fields) const;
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
    void finish(int exitCode, const QString &message = {}, const QString &reason = {});

    const Options &m_options;
    const EngineSession &m_session;
    const StopSignals &m_stopSignals;
    QSet<QString> &m_claimed;
    bool m_showProgress = true;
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
    QString m_url;
    DownloadResult m_result;
};
