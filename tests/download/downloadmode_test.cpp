// Download jobs end to end: the library, the script, the callback library and
// the real engine against the test site.

#include "hostsession.h"
#include "libraryrules.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// Reads the expected bytes from the site's folder on disk, not over HTTP, so a comparison with a
// download does not depend on a second transfer. Nothing is put between folder and `path`, so
// `path` must begin with a slash.
QByteArray served(const QString &path)
{
    return readWholeFile(siteValue(QStringLiteral("www")) + path);
}

// The folder and its contents are removed when this object ends. The tests declare it before the
// worker that writes there, so the worker is destroyed first.
struct Destination {
    QTemporaryDir dir;
    // Ends in a separator because it becomes DestPath, which is given with its closing slash;
    // file() builds the path at which a test looks for the result.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

// The results are looked up as FileName plus a dot plus `ext`, so the default gives Clip.mp4 and
// "bin" gives Clip.bin.
DownloadParameter single(const Destination &destination, const QString &videoUrl, const QString &ext = QStringLiteral("mp4"))
{
    DownloadParameter parameter;
    parameter.VideoUrl = videoUrl;
    parameter.VideoExt = ext;
    parameter.DestPath = destination.folder();
    parameter.FileName = QStringLiteral("Clip");
    return parameter;
}

// `prefix` goes before both addresses, so a site area such as "/needs-header" applies to the video
// and the audio alike. The two streams are expected as Pair0.mp4 and Pair1.m4a, numbered in that
// order.
DownloadParameter dashPair(const Destination &destination, const QString &prefix = QString())
{
    DownloadParameter parameter;
    parameter.VideoUrl = siteUrl(prefix + QStringLiteral("/dash/video-240.mp4"));
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.AudioUrl = siteUrl(prefix + QStringLiteral("/dash/audio.m4a"));
    parameter.AudioExt = QStringLiteral("m4a");
    parameter.DestPath = destination.folder();
    parameter.FileName = QStringLiteral("Pair");
    return parameter;
}

QVector<int> percentages(const DownloadRun &run)
{
    QVector<int> values;
    for (const DownloadCallBackInfo &info : run.progress)
        values.append(info.Progress);
    return values;
}

// Equal neighbours pass, so 10, 10, 11 is rising. An empty list or a single value passes as well,
// which is why callers check separately that there were reports. A failed ASSERT leaves this
// helper but not the test that called it.
void expectRising(const QVector<int> &values)
{
    for (int i = 1; i < values.size(); ++i)
        ASSERT_LE(values[i - 1], values[i]) << "at report " << i;
}

// A new QFileInfo for each call reads the size afresh, and a file that does not exist yet counts
// as 0. The loop that polls a growing download depends on both.
qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

TEST(DownloadMode, SingleFileIsByteIdentical)
{
    Destination destination;
    auto worker = makeWorker(301);
    const DownloadRun run = runDownload(worker.get(), single(destination, sitePage("clip_mp4")));
    EXPECT_EQ(run.finalReports, 1);
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    EXPECT_EQ(run.final.Progress, 100);
    EXPECT_EQ(readWholeFile(destination.file(QStringLiteral("Clip.mp4"))), served(QStringLiteral("/media/clip.mp4")));

    const QVector<int> values = percentages(run);
    ASSERT_FALSE(values.isEmpty());
    expectRising(values);
    EXPECT_GE(values.first(), 0);
    // The progress reports of a single file stop at 99; the 100 checked above belongs to the final
    // report.
    EXPECT_EQ(values.last(), 99);
    for (const DownloadCallBackInfo &info : run.progress)
        EXPECT_EQ(info.Status, 0);

    const QStringList lines = HostSession::jobLines(301, "DownloadMode");
    // indexOf gives -1 when the line is missing, and then the assertion below stops the test
    // before mid() is used. The three lines must follow one another directly, so a new log line
    // between them breaks this check.
    const int call = lines.indexOf(QStringLiteral("PyObject_CallMethod"));
    ASSERT_GT(call, 0) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.mid(call, 3), (QStringList{QStringLiteral("PyObject_CallMethod"), QStringLiteral("PyArg_Parse"),
                                               QStringLiteral("********* down success ********* result")}));
}

// A pair shares one scale: the video fills it up to 90 and the audio takes it from there to 100.
// Unlike a single file, its last progress report is therefore already 100.
TEST(DownloadMode, PairGivesTwoFilesAndScaledProgress)
{
    Destination destination;
    auto worker = makeWorker(302);
    const DownloadRun run = runDownload(worker.get(), dashPair(destination));
    EXPECT_EQ(run.finalReports, 1);
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    EXPECT_EQ(readWholeFile(destination.file(QStringLiteral("Pair0.mp4"))), served(QStringLiteral("/dash/video-240.mp4")));
    EXPECT_EQ(readWholeFile(destination.file(QStringLiteral("Pair1.m4a"))), served(QStringLiteral("/dash/audio.m4a")));

    const QVector<int> values = percentages(run);
    expectRising(values);
    // The first 90 marks the change of stream. At least one report must come before it, so a run
    // that jumps straight to 90 fails.
    const int ninety = values.indexOf(90);
    ASSERT_GE(ninety, 1) << "the video stream ends at 90";
    for (int i = 0; i < ninety; ++i)
        EXPECT_LE(values[i], 89);
    EXPECT_EQ(values.last(), 100);
}

TEST(DownloadMode, HlsVariantThroughFfmpegIsPlayable)
{
    Destination destination;
    auto parser = makeWorker(303);
    // The same worker first parses the page and then downloads, so the address and the extension
    // come from the library's own parse result. It also shows that a worker can change from one
    // kind of job to the other.
    const ParseResult parsed = runParser(parser.get(), sitePage("hls"));
    ASSERT_EQ(parsed.videos.size(), 1);
    ASSERT_FALSE(parsed.videos[0].formats.isEmpty());
    const ParsedFormat variant = parsed.videos[0].formats.last();

    DownloadParameter parameter = single(destination, variant.url, variant.ext);
    parameter.FFmpegPath = QStringLiteral("/usr/bin/ffmpeg");
    const DownloadRun run = runDownload(parser.get(), parameter);
    EXPECT_EQ(run.final.Status, DownloadSuccess);

    QProcess probe;
    // With these options ffprobe prints one key=value line for each field and no section headers,
    // for example "duration=4.0", which the loop below takes apart at the first equals sign.
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=format_name,duration"), QStringLiteral("-of"),
                                            QStringLiteral("default=noprint_wrappers=1"), destination.file(QStringLiteral("Clip.mp4"))});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    // ffmpeg wrote a real MP4, not the transport stream the segments came in.
    QMap<QByteArray, QByteArray> fields;
    // The output ends in a newline, so the last piece is empty and enters the map as an empty key,
    // which no check reads.
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        fields.insert(line.left(equals), line.mid(equals + 1));
    }
    // ffprobe names a family of formats here, as in "mov,mp4,m4a", so the test looks for mp4
    // inside the value instead of comparing the whole.
    EXPECT_TRUE(fields.value("format_name").contains("mp4")) << fields.value("format_name").constData();
    // A missing or unreadable duration converts to 0 and so fails here too.
    EXPECT_GT(fields.value("duration").toDouble(), 1.0);
}

TEST(DownloadMode, StopThenContinueResumesTheFile)
{
    Destination destination;
    auto worker = makeWorker(304);
    DownloadParameter parameter = single(destination, sitePage("large_slow"), QStringLiteral("bin"));
    const QString file = destination.file(QStringLiteral("Clip.bin"));
    QElapsedTimer sinceStop;
    const DownloadRun stopped = runDownload(worker.get(), parameter, [&](Reelsiftlib *running) {
        // Waits until 1 MiB is on disk, for at most 600 x 50 ms = 30 seconds, so that the stop
        // meets a transfer in progress and leaves something to resume.
        for (int i = 0; i < 600 && fileSize(file) < 1024 * 1024; ++i)
            QThread::msleep(50);
        running->StopDownload();
        sinceStop.start();
        running->wait(30000);
    });
    EXPECT_EQ(stopped.final.Status, DownloadManualStop);
    EXPECT_LT(sinceStop.elapsed(), 10000) << "the stop ends the transfer, not its end";
    const qint64 partial = fileSize(file);
    EXPECT_GE(partial, 1024 * 1024);
    // A size below the full one shows that the stop came before the end; otherwise the resume
    // below would have nothing left to fetch.
    EXPECT_LT(partial, siteValue(QStringLiteral("large_size")).toLongLong());
    // A stopped job repeats the last progress it reported, or 0 when it had reported none.
    EXPECT_EQ(stopped.final.Progress, stopped.progress.isEmpty() ? 0 : stopped.progress.last().Progress);

    const QStringList lines = HostSession::jobLines(304, "DownloadMode");
    const int manual = lines.indexOf(QStringLiteral("******** down Manual stop ********"));
    ASSERT_GT(manual, 0) << lines.join(QLatin1Char('\n')).toStdString();
    // The line just before the stop message must end in "result". The assertion above requires an
    // index over 0, so `manual - 1` stays inside the list.
    EXPECT_TRUE(lines[manual - 1].endsWith(QLatin1String("result")));

    // Started again while still stopped: it stops at once.
    EXPECT_EQ(runDownload(worker.get(), parameter).final.Status, DownloadManualStop);

    // The same file again, from where it stopped.
    worker->ContinueDownload();
    // Just the address changes; folder, name and extension stay, so the job finds the partial
    // Clip.bin and goes on with it.
    parameter.VideoUrl = sitePage("large");
    const DownloadRun resumed = runDownload(worker.get(), parameter);
    EXPECT_EQ(resumed.final.Status, DownloadSuccess);
    EXPECT_EQ(QCryptographicHash::hash(readWholeFile(file), QCryptographicHash::Sha256).toHex(),
              siteValue(QStringLiteral("large_sha256")).toLatin1());
    // The hash alone would also match after a fresh download of the whole file. Status 206,
    // partial content, shows that the server was asked for a part.
    const QByteArray access = readWholeFile(siteValue(QStringLiteral("access_log")));
    EXPECT_TRUE(access.contains("GET " + siteValue(QStringLiteral("large")).toLatin1() + " HTTP/1.1\" 206"))
        << "resumed with a range request";
}

TEST(DownloadMode, FailuresEndWithOutcomeFail)
{
    Destination destination;
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/media/clip.mp4").arg(siteValue(QStringLiteral("unused_port")));
    DownloadParameter missing = single(destination, siteUrl(QStringLiteral("/media/missing.mp4")));
    DownloadParameter refused = single(destination, unreachable);
    DownloadParameter noVideo = dashPair(destination);
    // The audio address stays set, so this case checks that a pair without its video fails as a
    // whole instead of fetching the audio alone.
    noVideo.VideoUrl.clear();
    DownloadParameter noFolder = single(destination, sitePage("clip_mp4"));
    noFolder.DestPath = destination.file(QStringLiteral("absent/"));
    DownloadParameter badProxy = single(destination, sitePage("clip_mp4"));
    // The address itself works, as other tests use it, so a success here would mean that the proxy
    // had been bypassed.
    badProxy.Proxy = QStringLiteral("http://127.0.0.1:") + siteValue(QStringLiteral("unused_port"));
    const struct {
        const char *name;
        DownloadParameter parameter;
    } cases[] = {{"404 stream", missing}, {"unreachable port", refused}, {"empty video with audio", noVideo},
                 {"missing folder", noFolder}, {"unreachable proxy", badProxy}};
    // Counted up before use, so the five cases run as jobs 311 to 315. A number of its own keeps
    // the log lines of one case apart from those of the others.
    int identify = 310;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto worker = makeWorker(++identify);
        const DownloadRun run = runDownload(worker.get(), c.parameter);
        EXPECT_EQ(run.finalReports, 1);
        EXPECT_EQ(run.final.Status, DownloadFail);
        const QStringList lines = HostSession::jobLines(identify, "DownloadMode");
        // Exactly one such line: a failure that is logged twice is as wrong as one that is not
        // logged.
        EXPECT_TRUE(lines.filter(QLatin1String("down fail")).size() == 1) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(DownloadMode, HeadersReachEveryRequestOfBothStreams)
{
    Destination destination;
    auto worker = makeWorker(320);
    DownloadParameter parameter = dashPair(destination, QStringLiteral("/needs-header"));
    // This run proves that the site demands the header; without it, the success further down would
    // say nothing about headers being sent.
    EXPECT_EQ(runDownload(worker.get(), parameter).final.Status, DownloadFail) << "refused without the header";

    parameter.HttpHeadersMap.insert(QStringLiteral("X-Reelsift-Test"), QStringLiteral("yes"));
    parameter.HttpHeadersMap.insert(QStringLiteral("Cookie"), QStringLiteral("session=topsecret"));
    parameter.HttpHeadersMap.insert(QStringLiteral("authorization"), QStringLiteral("Bearer hidden-token"));
    // Clears away whatever the refused run left, so the files compared below come from the second
    // run. removeRecursively also deletes the folder itself, hence the mkpath after it.
    QDir(destination.dir.path()).removeRecursively();
    QDir().mkpath(destination.dir.path());
    // A new job number, so that the header lines read from the log below belong to this run alone.
    auto second = makeWorker(321);
    const DownloadRun run = runDownload(second.get(), parameter);
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    EXPECT_EQ(readWholeFile(destination.file(QStringLiteral("Pair1.m4a"))), served(QStringLiteral("/dash/audio.m4a")));

    // Header lines in key order, the credentials masked.
    const QStringList headerLines = HostSession::jobLines(321, "DownloadMode").filter(QLatin1String("HttpHeadersMap:"));
    // Keys sort by character code, capitals before small letters: Cookie, X-Reelsift-Test,
    // authorization. The lower-case "authorization" is masked too, so masking must not depend on
    // the case of the name.
    EXPECT_EQ(headerLines, (QStringList{QStringLiteral("HttpHeadersMap:*********Key:Cookie*********Value:***"),
                                        QStringLiteral("HttpHeadersMap:*********Key:X-Reelsift-Test*********Value:yes"),
                                        QStringLiteral("HttpHeadersMap:*********Key:authorization*********Value:***")}));
    // Searches the whole log and not just the lines of this job, since a secret could also be
    // written by code that logs outside it.
    const QString log = HostSession::logLines().join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QLatin1String("topsecret")) || log.contains(QLatin1String("hidden-token")));
}

TEST(DownloadMode, EmptyHeaderMapKeepsTheEngineDefaults)
{
    Destination destination;
    auto worker = makeWorker(322);
    DownloadParameter parameter = single(destination, siteUrl(QStringLiteral("/media/second.mp4")));
    EXPECT_EQ(runDownload(worker.get(), parameter).final.Status, DownloadSuccess);
    EXPECT_TRUE(HostSession::jobLines(322, "DownloadMode").filter(QLatin1String("HttpHeadersMap:")).isEmpty());
    const QList<QByteArray> access = readWholeFile(siteValue(QStringLiteral("access_log"))).split('\n');
    QByteArray request;
    // Runs through the whole log without stopping, so `request` ends up as the latest matching
    // line. If no line matches it stays empty, and both checks below fail.
    for (const QByteArray &line : access) {
        if (line.contains("GET /media/second.mp4"))
            request = line;
    }
    EXPECT_TRUE(request.contains("\"test=-\"")) << request.constData();
    EXPECT_TRUE(request.contains("Mozilla/5.0")) << "the engine's own user agent: " << request.constData();
}

TEST(DownloadMode, ThroughTheProxy)
{
    Destination destination;
    auto worker = makeWorker(323);
    DownloadParameter parameter = single(destination, siteUrl(QStringLiteral("/pictures/poster.jpg")), QStringLiteral("jpg"));
    parameter.Proxy = siteValue(QStringLiteral("proxy_url"));
    EXPECT_EQ(runDownload(worker.get(), parameter).final.Status, DownloadSuccess);
    // Success alone could also come from a direct connection; the proxy's own log shows which way
    // the request went.
    EXPECT_TRUE(readWholeFile(siteValue(QStringLiteral("proxy_log"))).contains("/pictures/poster.jpg"));
}

TEST(DownloadModeConcurrency, SeveralDownloadsReportIndependently)
{
    // What one job's callback writes to. Each job is allocated on its own, so the address handed
    // to the callback stays valid while the vector grows. The folder is declared before the worker
    // and thus outlives it.
    struct Job {
        Destination destination;
        std::unique_ptr<Reelsiftlib> worker;
        QMutex mutex;
        int finals = 0;
        int progress = 0;
        int lastStatus = 0;
        int wrongIdentify = 0;
        int identify = 0;
    };
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < 4; ++i) {
        auto job = std::make_unique<Job>();
        job->identify = 400 + i;
        job->worker = makeWorker(job->identify);
        job->worker->SetWorkMode(DownloadMode);
        // Jobs 1 and 3 fetch a pair, jobs 0 and 2 a single file, so both kinds run side by side.
        job->worker->SetDownloadParameter(i % 2 ? dashPair(job->destination) : single(job->destination, sitePage("clip_mp4")));
        job->worker->SetCallBackFunc(job.get(), [](void *user, ParserThreadWorkMode, int value, void *data) {
            auto *j = static_cast<Job *>(user);
            const auto *info = static_cast<DownloadCallBackInfo *>(data);
            QMutexLocker locker(&j->mutex);
            // Adds 1 when a report carries another job's number, which would mean that reports are
            // mixed up between workers.
            j->wrongIdentify += value != j->identify;
            if (info->Status == 0) {
                ++j->progress;
            } else {
                ++j->finals;
                j->lastStatus = info->Status;
            }
        });
        jobs.push_back(std::move(job));
    }
    // All jobs are started before the first wait; starting and waiting in one loop would run them
    // one after another.
    for (auto &job : jobs)
        job->worker->start();
    for (auto &job : jobs) {
        ASSERT_TRUE(job->worker->wait(300000));
        EXPECT_EQ(job->finals, 1);
        EXPECT_GT(job->progress, 0);
        EXPECT_EQ(job->wrongIdentify, 0);
        EXPECT_EQ(job->lastStatus, DownloadSuccess);
    }
    EXPECT_EQ(readWholeFile(jobs[1]->destination.file(QStringLiteral("Pair1.m4a"))), served(QStringLiteral("/dash/audio.m4a")));
}

namespace {

// Processes of this machine whose command line names `path`.
int processesNaming(const QString &path)
{
    int count = 0;
    // The arguments in a cmdline file are separated by NUL bytes, so a path passed as one argument
    // appears there unbroken. Any command line containing the path counts, also one with more text
    // after it.
    const QByteArray wanted = path.toUtf8();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // /proc also has folders that are not processes; those with a number for a name are the
        // processes.
        bool number = false;
        pid.toInt(&number);
        if (number && readWholeFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(wanted))
            ++count;
    }
    return count;
}

} // namespace

TEST(DownloadMode, StopEndsAnHlsDownloadThroughFfmpeg)
{
    Destination destination;
    auto worker = makeWorker(305);
    DownloadParameter parameter = single(destination, sitePage("hls_slow"));
    parameter.FFmpegPath = QStringLiteral("/usr/bin/ffmpeg");
    // The path lies in this test's own temporary folder, so ffmpeg processes of other jobs are not
    // counted.
    const QString file = destination.file(QStringLiteral("Clip.mp4"));
    QElapsedTimer sinceStop;
    int ffmpegRunning = 0;
    const DownloadRun stopped = runDownload(worker.get(), parameter, [&](Reelsiftlib *running) {
        // The trickling stream takes half a minute; stop once ffmpeg is at work.
        for (int i = 0; i < 200 && ffmpegRunning == 0; ++i) {
            QThread::msleep(50);
            ffmpegRunning = processesNaming(file);
        }
        // One more second lets ffmpeg get into the stream, so that the stop meets running work and
        // not a process that has just started.
        QThread::msleep(1000);
        running->StopDownload();
        sinceStop.start();
        running->wait(60000);
    });
    EXPECT_EQ(ffmpegRunning, 1);
    EXPECT_EQ(stopped.final.Status, DownloadManualStop);
    EXPECT_LT(sinceStop.elapsed(), 10000) << "the stop ends ffmpeg, not the stream's end";
    EXPECT_EQ(processesNaming(file), 0);
    // ffmpeg cannot continue a stream it was stopped in: nothing is kept.
    EXPECT_FALSE(QFileInfo::exists(file));
    // The record kept beside a download must go as well, or a later job could try to resume a file
    // that is no longer there.
    EXPECT_FALSE(QFileInfo::exists(downloadRecordFile(file)));
    const QStringList lines = HostSession::jobLines(305, "DownloadMode");
    EXPECT_EQ(lines.filter(QLatin1String("down Manual stop")).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A host's callback that notes the thread of every report and whether a call
// began while another was still inside. The first report made off the
// worker's thread stays inside until ffmpeg has ended and a moment more, so
// that the report of the stream's end, made on the worker's thread, would
// enter meanwhile if calls could overlap.
struct ThreadRecorder {
    struct Report {
        Qt::HANDLE thread;
        DownloadCallBackInfo info;
    };

    // Set before the worker starts, since the callback reads it on other threads without the lock.
    QString streamFile;
    std::atomic<Qt::HANDLE> workerThread{nullptr};
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> held{false};
    QMutex mutex;
    QVector<Report> reports;

    static void callback(void *user, ParserThreadWorkMode, int, void *data)
    {
        auto *self = static_cast<ThreadRecorder *>(user);
        // exchange returns the earlier value: true means that another call has entered and not yet
        // left.
        if (self->inside.exchange(true))
            ++self->overlaps;
        const int call = ++self->calls;
        const Qt::HANDLE thread = QThread::currentThreadId();
        {
            // The lock covers the list and not the whole callback. It must not keep calls apart
            // itself, or the recorder would hide the overlaps it is there to find.
            QMutexLocker locker(&self->mutex);
            // Copies the report, so that the list does not depend on how long `data` stays valid
            // after the callback.
            self->reports.append({thread, *static_cast<DownloadCallBackInfo *>(data)});
        }
        // The thread is compared first, so a report on the worker's thread does not use up the
        // single hold. Later reports from other threads pass without delay.
        if (thread != self->workerThread.load() && !self->held.exchange(true))
            self->holdUntilFfmpegHasEnded(call);
        self->inside.store(false);
    }

    void holdUntilFfmpegHasEnded(int call)
    {
        QElapsedTimer waited;
        waited.start();
        // Bounded at 60 seconds, so an ffmpeg that does not end fails the test instead of hanging
        // it.
        while (processesNaming(streamFile) > 0 && waited.elapsed() < 60000)
            QThread::msleep(20);
        const qint64 ended = waited.elapsed();
        // Stays for up to one second after ffmpeg's end but leaves as soon as another call has
        // come in. If ffmpeg ended at 4200 ms, the hold lasts until 5200 ms at the latest.
        while (calls.load() == call && waited.elapsed() < ended + 1000)
            QThread::msleep(10);
    }
};

} // namespace

TEST(DownloadMode, ReportsDuringFfmpegComeOneAtATimeFromTheScriptsThread)
{
    Destination destination;
    auto worker = makeWorker(306);
    DownloadParameter parameter = single(destination, sitePage("hls_paced"));
    parameter.FFmpegPath = QStringLiteral("/usr/bin/ffmpeg");
    ThreadRecorder recorder;
    recorder.streamFile = destination.file(QStringLiteral("Clip.mp4"));
    // Without a receiver object the lambda runs in the thread that emits the signal. QThread emits
    // started() from the new thread before run(), so the worker's id is known before the first
    // report.
    QObject::connect(worker.get(), &QThread::started, [&recorder] { recorder.workerThread = QThread::currentThreadId(); });
    worker->SetCallBackFunc(&recorder, &ThreadRecorder::callback);
    worker->SetWorkMode(DownloadMode);
    worker->SetDownloadParameter(parameter);
    worker->start();
    ASSERT_TRUE(worker->wait(180000));
    // The recorder is declared after the worker and destroyed before it, so the worker must not
    // keep a pointer to it.
    worker->SetCallBackFunc(nullptr, nullptr);

    const Qt::HANDLE workerThread = recorder.workerThread.load();
    ASSERT_NE(workerThread, nullptr);
    QMutexLocker locker(&recorder.mutex);
    const QVector<ThreadRecorder::Report> &reports = recorder.reports;
    // The fewest that can show the pattern: one report while ffmpeg works, one for the stream's
    // end and the final one.
    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(recorder.overlaps.load(), 0) << "a report began while another was inside the callback";

    // The final report is the last, on the worker's thread.
    EXPECT_EQ(reports.last().info.Status, DownloadSuccess);
    EXPECT_EQ(reports.last().thread, workerThread);
    // While ffmpeg works, the reports come from one thread of the script's,
    // neither the worker's nor the host's.
    QSet<Qt::HANDLE> others;
    for (const ThreadRecorder::Report &report : reports) {
        if (report.thread != workerThread)
            others.insert(report.thread);
    }
    EXPECT_EQ(others.size(), 1);
    EXPECT_FALSE(others.contains(QThread::currentThreadId()));
    // The report of the stream's end comes on the worker's thread once ffmpeg has ended.
    QVector<int> onWorker;
    // Stops one short of the end, since the last report is the final one and its status is not 0.
    for (int i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports.at(i).info.Status, 0) << "report " << i;
        if (reports.at(i).thread == workerThread)
            onWorker.append(reports.at(i).info.Progress);
    }
    ASSERT_FALSE(onWorker.isEmpty());
    EXPECT_EQ(onWorker.last(), 99);
    // An MP4 file begins with a box of four length bytes and a four-letter type, so bytes 4 to 7
    // are "ftyp".
    EXPECT_EQ(readWholeFile(recorder.streamFile).left(8).mid(4), QByteArray("ftyp")) << "ffmpeg wrote an MP4";
}
