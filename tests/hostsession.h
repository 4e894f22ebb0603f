#pragma once

#include "reelsiftlib.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <functional>
#include <memory>

class EngineSession;

// The interpreter and the library's log for one test process, as a host has
// them: the host kit's session, started once before the first job, stopped
// after the last.
class HostSession
{
public:
    static const EngineSession &engine();
    static QString logFolder();
    // Lines of the library's log file written so far.
    static QStringList logLines();
    // The lines of one job: from its begin line to its end line.
    static QStringList jobLines(int identify, const char *mode = "ParserMode");
};

// A worker logging to the session's log folder, with its job identifier set.
std::unique_ptr<Reelsiftlib> makeWorker(int identify);

// A finished parser job: a deep copy of what the report carried.
struct ParsedFormat {
    QString url, format, label, ext;
    qint64 fileSize = 0;
    int kind = -1, width = 0, height = 0;
};
struct ParsedVideo {
    QString title, url, thumbnail;
    qint64 duration = 0;
    QList<ParsedFormat> formats;
    bool hasPair = false;
    ParsedFormat pairVideo, pairAudio;
    bool pairHasVideo = false, pairHasAudio = false;
};
struct ParseResult {
    int reports = 0;
    void *listAddress = nullptr;
    QList<ParsedVideo> videos;
};

QList<ParsedVideo> copyVideos(const MediaInfoList &list);

// What a download job reported: every progress report, then the final one.
struct DownloadRun {
    int finalReports = 0;
    DownloadCallBackInfo final;
    QVector<DownloadCallBackInfo> progress;
    bool finished = false;
};

// Runs one download job on `worker` on its thread; `whileRunning` runs on the
// calling thread once the job has started.
DownloadRun runDownload(Reelsiftlib *worker, const DownloadParameter &parameter,
                        const std::function<void(Reelsiftlib *)> &whileRunning = {});

// Runs one parser job on `worker` on its thread and returns what it reported.
ParseResult runParser(Reelsiftlib *worker, const QString &url, const QString &proxy = QString(),
                      const QString &thumbnails = QString());
