/*
 * Runs the library's jobs for the tests and turns their callbacks into plain values that can be
 * compared afterwards. One engine session, held by a global test environment, serves the whole
 * process and logs into a temporary folder; workers come from it, so they can be made only while
 * the environment is set up. The two run functions hook a local collector to a worker, start it,
 * wait for its thread, unhook the collector and return what it gathered. The log functions read
 * the session's file back and cut out one job by its identifier.
 */
#include "hostsession.h"

#include "enginesession.h"
#include "mediarecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <gtest/gtest.h>

namespace {

// Created on first use, so it does not depend on the order of static objects. It is destroyed at
// exit, after TearDown has ended the session that logs into it.
QTemporaryDir &logDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The engine prints where the test does: its output belongs to the test's.
class InterpreterEnvironment : public testing::Environment
{
public:
    void SetUp() override { m_session = std::make_unique<EngineSession>(HostSession::logFolder()); }
    // Ends the session while main is still running, instead of leaving it to the destruction of
    // the environment.
    void TearDown() override { m_session.reset(); }
    std::unique_ptr<EngineSession> m_session;
};

// Registered during static initialization, before the tests run. GoogleTest owns the object and
// deletes it, so this pointer must not be deleted.
auto *const environment =
    static_cast<InterpreterEnvironment *>(testing::AddGlobalTestEnvironment(new InterpreterEnvironment));

ParsedFormat copyFormat(const MediaFormat &f)
{
    ParsedFormat c;
    c.url = f.Url;
    c.format = f.Format;
    c.label = f.Label;
    c.ext = f.Ext;
    c.fileSize = f.FileSize;
    c.kind = f.Kind;
    c.width = f.Width;
    c.height = f.Height;
    return c;
}

struct Collector {
    QMutex mutex;
    ParseResult result;
    static void callback(void *user, ParserThreadWorkMode mode, int, void *data)
    {
        auto *self = static_cast<Collector *>(user);
        QMutexLocker locker(&self->mutex);
        ++self->result.reports;
        if (mode == ParserMode) {
            self->result.listAddress = data;
            // Copied inside the callback, so the result does not depend on how long the list
            // lives. The address beside it is kept as a mere value.
            self->result.videos = copyVideos(*static_cast<MediaInfoList *>(data));
        }
    }
};

struct DownloadCollector {
    QMutex mutex;
    DownloadRun run;
    static void callback(void *user, ParserThreadWorkMode mode, int, void *data)
    {
        auto *self = static_cast<DownloadCollector *>(user);
        const DownloadCallBackInfo info = *static_cast<DownloadCallBackInfo *>(data);
        QMutexLocker locker(&self->mutex);
        EXPECT_EQ(mode, DownloadMode);
        // Status 0 marks a progress report and any other value a final one. Finals are counted as
        // well as stored, since a second one would overwrite the first.
        if (info.Status == 0) {
            self->run.progress.append(info);
        } else {
            ++self->run.finalReports;
            self->run.final = info;
        }
    }
};

} // namespace

DownloadRun runDownload(Reelsiftlib *worker, const DownloadParameter &parameter,
                        const std::function<void(Reelsiftlib *)> &whileRunning)
{
    DownloadCollector collector;
    worker->SetCallBackFunc(&collector, &DownloadCollector::callback);
    worker->SetWorkMode(DownloadMode);
    worker->SetDownloadParameter(parameter);
    worker->start();
    if (whileRunning)
        whileRunning(worker);
    collector.run.finished = worker->wait(300000);
    EXPECT_TRUE(collector.run.finished) << "download job did not end";
    // The collector lives on this stack frame, so the worker must let go of it before the function
    // returns.
    worker->SetCallBackFunc(nullptr, nullptr);
    // The result is copied under the lock, and the locker, declared later, is released before the
    // collector's mutex is destroyed.
    QMutexLocker locker(&collector.mutex);
    return collector.run;
}

std::unique_ptr<Reelsiftlib> makeWorker(int identify)
{
    std::unique_ptr<Reelsiftlib> worker(HostSession::engine().createWorker(nullptr));
    EXPECT_NE(worker, nullptr);
    // The expectation above records a failure but does not stop, so a null worker gets this far
    // and is returned to the caller.
    if (worker)
        worker->SetIdentify(identify);
    return worker;
}

QString HostSession::logFolder()
{
    return logDir().path() + QLatin1Char('/');
}

const EngineSession &HostSession::engine()
{
    return *environment->m_session;
}

QStringList HostSession::logLines()
{
    QFile file(engine().logFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QStringList HostSession::jobLines(int identify, const char *mode)
{
    // Parser jobs mark their lines with "=====", download jobs with "*****".
    const bool download = qstrcmp(mode, "DownloadMode") == 0;
    // The identifier opens the line and the marks follow it at once, so job 3 matches neither 13
    // nor 31.
    const QString marker = QStringLiteral("%1%2%3").arg(identify).arg(QLatin1String(download ? "*****" : "=====")).arg(QLatin1String(mode));
    const QStringList lines = logLines();
    int first = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(marker))
            continue;
        // A newer begin replaces an older one, and an end without a begin is skipped. With begin
        // at index 4 and end at 9, mid(4, 6) returns both and all between.
        if (lines[i].contains(QLatin1String("begin")))
            first = i;
        else if (lines[i].contains(QLatin1String("end")) && first >= 0)
            return lines.mid(first, i - first + 1);
    }
    return {};
}

// The kit's copy of the records, in the fields the tests compare.
QList<ParsedVideo> copyVideos(const MediaInfoList &list)
{
    QList<ParsedVideo> videos;
    for (const VideoRecord &record : copyRecords(list)) {
        ParsedVideo video;
        video.title = record.title;
        video.url = record.url;
        video.thumbnail = record.thumbnailPath;
        video.duration = record.duration;
        for (const MediaFormat &format : record.formats)
            video.formats.append(copyFormat(format));
        // Only the first pair is copied. Either half may be missing, which the two flags record.
        if (!record.requestedFormats.isEmpty()) {
            video.hasPair = true;
            const RenditionPair &pair = record.requestedFormats.constFirst();
            video.pairHasVideo = pair.video.has_value();
            video.pairHasAudio = pair.audio.has_value();
            if (pair.video)
                video.pairVideo = copyFormat(*pair.video);
            if (pair.audio)
                video.pairAudio = copyFormat(*pair.audio);
        }
        videos.append(video);
    }
    return videos;
}

ParseResult runParser(Reelsiftlib *worker, const QString &url, const QString &proxy, const QString &thumbnails)
{
    Collector collector;
    worker->SetCallBackFunc(&collector, &Collector::callback);
    worker->SetWorkMode(ParserMode);
    worker->SetUrl(url);
    worker->SetProxy(proxy);
    // Thumbnails land in the session's own folder unless the test names one.
    static QTemporaryDir sessionThumbnails;
    // Null means that the argument was left out; an empty but non-null path is passed on as given.
    worker->SetThumbnailsPath(thumbnails.isNull() ? sessionThumbnails.path() + QLatin1Char('/') : thumbnails);
    worker->start();
    EXPECT_TRUE(worker->wait(180000)) << "parser job did not end";
    worker->SetCallBackFunc(nullptr, nullptr);
    return collector.result;
}
