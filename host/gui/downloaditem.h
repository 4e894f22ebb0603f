#pragma once

#include "documentfacts.h"
#include "downloadplan.h"
#include "jobsettings.h"
#include "mediafinisher.h"
#include "renditionchoice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

class DownloadJob;
class EngineSession;
class MediaFinisher;
class StreamMerger;
class SubtitleFetcher;

// One download as the window shows it: its rendition, the files it writes,
// the job that fetches them on a worker of its own, the merge of a pair, the
// subtitles fetched beside it, what ffmpeg makes of it (an audio file, the
// subtitles, tags and cover put in) and the figures of
// its progress. Lives on the GUI thread; the job's reports
// arrive as queued signals.
class DownloadItem : public QObject
{
    Q_OBJECT
public:
    enum class State { Waiting, Downloading, Merging, Finishing, Done, Stopped, Failed };

    struct Request {
        QString title;
        QString address; // the video's page
        Rendition rendition;
        QString folder; // ends in "/"
        QString name;   // a safe file name without extension
        QString proxy;
        QString ffmpeg;
        JobSettings jobSettings;
        FinishChoices finish;           // what ffmpeg does after the download
        QString ffprobe;                // tells the audio's codec
        QString artist;                 // a tag of the file
        QString cover;                  // the thumbnail, a cover of the file
        QList<SubtitleTrack> subtitles; // fetched as NAME.LANG.EXT
    };

    // The steps a download has done, kept between runs of the program.
    struct Progress {
        QString chosenName; // the name its files took, or are to take first
        bool streamsComplete = false;
        bool merged = false;
        bool subtitlesFetched = false;
        QStringList subtitleFiles;
        QString resultFile; // once done
        qint64 bytes = 0;
        qint64 servedBytes = 0; // a single stream's size as its server gave it
    };

    DownloadItem(const EngineSession &session, Request request, QObject *parent = nullptr);
    // A download of an earlier run, as it ended there: stopped, failed or
    // done (a running one comes back stopped).
    DownloadItem(const EngineSession &session, Request request, State state, const QString &reason,
                 const Progress &progress, QObject *parent = nullptr);

    Progress progress() const;

    // Starts a waiting download, or resumes a stopped or failed one where its
    // files end.
    void start();
    // Stops a running download (its files are kept for a resume) or one
    // that waits.
    void stop();

    State state() const { return m_state; }
    bool isActive() const
    {
        return m_state == State::Downloading || m_state == State::Merging || m_state == State::Finishing;
    }
    bool canStart() const { return m_state == State::Stopped || m_state == State::Failed; }
    const Request &request() const { return m_request; }
    // The file the user gets: the file ffmpeg finished, else the merged file of a
    // pair, else the stream.
    QString resultFile() const;
    // The subtitle files written.
    const QStringList &subtitleFiles() const { return m_subtitleFiles; }
    // What was asked for and is not done: subtitles not fetched, what the
    // file's container cannot hold.
    const QStringList &warnings() const { return m_warnings; }
    // Why it failed, in words, with the log file's path where it helps.
    QString reason() const { return m_reason; }

    int percent() const { return m_percent; }
    qint64 bytes() const { return m_bytes; }
    // Both streams' sizes as the page gave them, else the size the server
    // gives a single stream; 0 when unknown.
    qint64 expectedBytes() const;
    double bytesPerSecond() const { return m_speed; }
    // Seconds left, or -1 when unknown.
    qint64 secondsLeft() const;

Q_SIGNALS:
    void changed();
    // The state changed (changed() follows).
    void stepped();
    // Done, stopped or failed: a slot for another download is free.
    void ended();

private:
    void startJob();
    void onDownloaded();
    void startMerge();
    void onMerged();
    // After the streams: the merge of a pair, the subtitles, the audio file.
    void afterStreams();
    void startSubtitles();
    void onSubtitlesFetched();
    void startFinish();
    void onFinished();
    void setState(State state, const QString &reason = {});
    void sample();
    qint64 streamBytes() const;

    const EngineSession &m_session;
    Request m_request;
    DownloadPlan m_plan;
    DownloadJob *m_job = nullptr;
    StreamMerger *m_merger = nullptr;
    SubtitleFetcher *m_fetcher = nullptr;
    MediaFinisher *m_finisher = nullptr;
    QString m_finishedFile; // the file ffmpeg finished
    QStringList m_subtitleFiles;
    QStringList m_warnings;
    bool m_merged = false;
    bool m_subtitlesFetched = false;
    State m_state = State::Waiting;
    QString m_reason;
    bool m_stopRequested = false;
    bool m_streamsComplete = false;

    QTimer m_sampler;
    QElapsedTimer m_clock;
    struct Sample {
        qint64 milliseconds = 0;
        qint64 bytes = 0;
    };
    QVector<Sample> m_window;
    int m_percent = 0;
    qint64 m_bytes = 0;
    qint64 m_servedBytes = 0; // the single stream's size as its server gave it
    double m_speed = 0;
};

QString stateText(DownloadItem::State state);
