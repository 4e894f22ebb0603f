// What a host learns of a job beside its reports: each worker's own outcome
// while many fail at once, the information document of a parse, the detail
// of a running download, and the job options that change what the engine
// fetches (cookies, a rate limit, subtitle languages).

#include "hostsession.h"
#include "reelsiftjob.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A cookies.txt that makes the test site's members pages answer.
QString writeMemberCookies(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("cookies.txt"));
    // The fields are separated by tabs. The second FALSE lets the cookie travel over plain HTTP,
    // and the expiry of 0 makes it a session cookie, so the file does not go stale.
    writeWholeFile(path, QByteArray("# Netscape HTTP Cookie File\n"
                                    "127.0.0.1\tFALSE\t/\tFALSE\t0\treelsift_member\tyes\n"));
    return path;
}

// DestPath ends in a slash, and the file lands at folder/name.mp4: "Large" becomes Large.mp4 in
// `folder`. The tests below rely on that when they look for the file.
DownloadParameter download(const QString &folder, const QString &url, const QString &name)
{
    DownloadParameter parameter;
    parameter.VideoUrl = url;
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = folder + QLatin1Char('/');
    parameter.FileName = name;
    return parameter;
}

// One job with the outcome it must leave. `run` starts the job on the worker it is given and
// returns when the job is over; an `httpStatus` of 0 means that the outcome carries no status.
struct Case {
    const char *what;
    JobError error;
    int httpStatus;
    std::function<void(Reelsiftlib *)> run;
};

// As text, so that a failed comparison shows the number of each error.
std::string errorName(JobError error)
{
    return std::to_string(static_cast<int>(error));
}

// Every kind of job a worker may fail at, each writing into `folder` alone.
std::vector<Case> outcomeCases(const QString &folder, const QString &cookies)
{
    // Not a folder: nothing can be written under it.
    const QString blocked = folder + QStringLiteral("/blocked");
    // One case below uses this file as its destination folder, so its target would be
    // blocked/Clip.mp4, which the file system cannot create; that has to come out as a Disk error.
    writeWholeFile(blocked, QByteArray("a file"));
    // A file of the user's at a download's place.
    const QString own = folder + QStringLiteral("/own");
    EXPECT_TRUE(QDir().mkpath(own));
    // Sits exactly where the download named "Clip" would write, which must be refused. The other
    // downloads into `folder` use names of their own, so they never meet this file or each other.
    writeWholeFile(own + QStringLiteral("/Clip.mp4"), QByteArray("the user's own file"));
    // The site's base address with its port number swapped for one that the site's description
    // lists as unused, so that the connection fails before there is any HTTP answer.
    const QString refusedPort = siteUrl(QString()).replace(siteValue(QStringLiteral("port")),
                                                          siteValue(QStringLiteral("unused_port")));
    // The inner lambda holds a copy of the address, and the one below a copy of the parameters,
    // because the jobs run on threads long after this function has returned.
    auto parse = [](const QString &url) { return [url](Reelsiftlib *w) { runParser(w, url); }; };
    auto fetch = [](const DownloadParameter &p) { return [p](Reelsiftlib *w) { runDownload(w, p); }; };
    // Twelve cases, three of which expect no error. The members page appears with and without
    // cookies, so the two run side by side and must not affect each other.
    return {
        {"refused connection", JobError::Network, 0, parse(refusedPort + QStringLiteral("/page.html"))},
        {"missing page", JobError::HttpStatus, 404, parse(sitePage("missing_page"))},
        {"members page without cookies", JobError::HttpStatus, 403, parse(sitePage("members"))},
        {"page without video", JobError::Unsupported, 0, parse(sitePage("cannot"))},
        {"members page with cookies", JobError::None, 0,
         [cookies](Reelsiftlib *w) {
             // Set on this worker alone. If the option leaked to other workers, the case without
             // cookies would no longer get its 403.
             EXPECT_TRUE(SetJobOption(w, QStringLiteral("cookies-file"), cookies));
             runParser(w, sitePage("members"));
         }},
        {"page with a video", JobError::None, 0, parse(sitePage("html5"))},
        {"missing media", JobError::HttpStatus, 404,
         fetch(download(folder, siteUrl(QStringLiteral("/media/missing.mp4")), QStringLiteral("Missing")))},
        {"members media without cookies", JobError::HttpStatus, 403,
         fetch(download(folder, siteUrl(QStringLiteral("/members/media/clip.mp4")), QStringLiteral("Member")))},
        {"folder that is a file", JobError::Disk, 0, fetch(download(blocked, sitePage("clip_mp4"), QStringLiteral("Clip")))},
        {"the user's own file", JobError::Refused, 0, fetch(download(own, sitePage("clip_mp4"), QStringLiteral("Clip")))},
        {"stopped download", JobError::Stopped, 0,
         [folder](Reelsiftlib *w) {
             runDownload(w, download(folder, sitePage("large_slow"), QStringLiteral("Stopped")),
                         [](Reelsiftlib *running) {
                             // Gives the slow copy time to get under way, so that the stop meets a
                             // running download.
                             QThread::msleep(1500);
                             running->StopDownload();
                         });
         }},
        {"download", JobError::None, 0, fetch(download(folder, sitePage("clip_mp4"), QStringLiteral("Fine")))},
    };
}

} // namespace

TEST(JobOutcome, EachWorkerReportsItsOwnOutcomeWhileManyFailAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both rounds share this one file, as the jobs only read it.
    const QString cookies = writeMemberCookies(folder);
    // Twice over, so that every kind of failure runs beside its own kind too.
    std::vector<Case> jobs;
    // Each round has its own folder, because both use the same file names; in a shared one, the
    // two "Fine" downloads would meet at Fine.mp4.
    for (const char *round : {"/one", "/two"}) {
        ASSERT_TRUE(QDir().mkpath(folder.path() + QLatin1String(round)));
        // The returned vector lives until the loop ends, so its cases can be moved out instead of
        // copied.
        for (Case &c : outcomeCases(folder.path() + QLatin1String(round), cookies))
            jobs.push_back(std::move(c));
    }
    std::vector<std::unique_ptr<Reelsiftlib>> workers;
    // Two rounds of twelve cases make 24 workers, numbered 1 to 24, all of them created before the
    // first job starts.
    for (size_t i = 0; i < jobs.size(); ++i) {
        workers.push_back(makeWorker(static_cast<int>(i) + 1));
        ASSERT_NE(workers.back(), nullptr);
        // Shows that a worker starts without an error, so an error found later comes from a job.
        EXPECT_EQ(LastJobOutcome(workers.back().get()).error, JobError::None) << "before any job";
    }
    // The threads hold references to `jobs` and `workers`, so neither vector may change until all
    // threads are joined. The index is copied, as the loop goes on changing its own.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers.size(); ++i)
        threads.emplace_back([&, i] { jobs[i].run(workers[i].get()); });
    // No outcome is read until every job is over. An outcome kept in one shared place would by
    // then hold the last job's result, and the comparisons below would fail.
    for (std::thread &thread : threads)
        thread.join();

    for (size_t i = 0; i < workers.size(); ++i) {
        const JobOutcome outcome = LastJobOutcome(workers[i].get());
        SCOPED_TRACE(jobs[i].what);
        SCOPED_TRACE(outcome.reason.toStdString());
        EXPECT_EQ(errorName(outcome.error), errorName(jobs[i].error));
        EXPECT_EQ(outcome.httpStatus, jobs[i].httpStatus);
        // A reason is given exactly when there is an error; a stopped job needs one too.
        EXPECT_EQ(outcome.reason.isEmpty(), jobs[i].error == JobError::None);
        EXPECT_FALSE(outcome.reason.contains(QLatin1Char('\n')));
        // The number must also stand in the text: the reason for a missing page has to contain
        // "404".
        if (jobs[i].httpStatus)
            EXPECT_TRUE(outcome.reason.contains(QString::number(jobs[i].httpStatus)));
    }
}

TEST(JobOutcome, TheInformationDocumentOfTheLastParse)
{
    std::unique_ptr<Reelsiftlib> worker = makeWorker(101);
    ASSERT_NE(worker, nullptr);
    // Before any parse there is no document, so what is read below comes from this worker's own
    // parse.
    EXPECT_TRUE(LastInfoDocument(worker.get()).isEmpty());
    // Asks for one of the page's two languages, so that the lists of available and of requested
    // subtitles differ.
    ASSERT_TRUE(SetJobOption(worker.get(), QStringLiteral("subtitle-langs"), QStringLiteral("de")));
    const ParseResult result = runParser(worker.get(), sitePage("subtitles"));
    ASSERT_EQ(result.videos.size(), 1);
    const QJsonObject document = QJsonDocument::fromJson(LastInfoDocument(worker.get())).object();
    EXPECT_EQ(document.value(QStringLiteral("title")).toString(), result.videos.first().title);
    const QJsonObject subtitles = document.value(QStringLiteral("subtitles")).toObject();
    // The document still lists both languages, while requested_subtitles below holds only "de".
    // keys() returns them sorted, so the expected order is fixed.
    EXPECT_EQ(subtitles.keys(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
    const QString english = subtitles.value(QStringLiteral("en")).toArray().first().toObject().value(QStringLiteral("url")).toString();
    EXPECT_EQ(english, siteUrl(QStringLiteral("/subtitles/en.vtt")));
    EXPECT_EQ(document.value(QStringLiteral("requested_subtitles")).toObject().keys(), QStringList{QStringLiteral("de")});

    // The same worker now fails at a parse. The document must be emptied, or a host would take the
    // earlier page's information for that of the failed one.
    runParser(worker.get(), sitePage("missing_page"));
    EXPECT_TRUE(LastInfoDocument(worker.get()).isEmpty()) << "after a failed parse";
    EXPECT_EQ(LastJobOutcome(worker.get()).error, JobError::HttpStatus);
}

TEST(JobOutcome, ProgressDetailDuringADownloadAndAfterIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::unique_ptr<Reelsiftlib> worker = makeWorker(102);
    ASSERT_NE(worker, nullptr);
    // The size the site states for the large file; every total below is checked against it.
    const qint64 size = siteValue(QStringLiteral("large_size")).toLongLong();
    // The slow copy trickles at 512 KiB/s: a second of it once bytes come
    // (a slow build takes a while to get there), then a stop.
    std::vector<DownloadProgressDetail> seen;
    runDownload(worker.get(), download(folder.path(), sitePage("large_slow"), QStringLiteral("Large")),
                [&](Reelsiftlib *running) {
                    QElapsedTimer waited;
                    waited.start();
                    // Waits for the first byte for at most a minute, so a download that never gets
                    // going fails the checks below instead of hanging the test.
                    while (ProgressDetail(running).doneBytes == 0 && waited.elapsed() < 60000)
                        QThread::msleep(20);
                    // Twenty samples 50 ms apart make about one second, in which the slow copy
                    // delivers some 512 KiB.
                    for (int i = 0; i < 20; ++i) {
                        QThread::msleep(50);
                        seen.push_back(ProgressDetail(running));
                    }
                    running->StopDownload();
                });
    ASSERT_FALSE(seen.empty());
    // The last sample before the stop, so it describes a download still in progress: more than
    // nothing done, less than the whole.
    const DownloadProgressDetail during = seen.back();
    EXPECT_EQ(during.totalBytes, size);
    EXPECT_GT(during.doneBytes, 0);
    EXPECT_LT(during.doneBytes, size);
    EXPECT_EQ(during.stream, 0);
    EXPECT_EQ(during.phase, 0);
    // Compares each sample with the one before it; the count may stand still but must not fall.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].doneBytes, seen[i - 1].doneBytes);
    // What the stopped download left under its final name. It must not be empty, or the check that
    // resumed counts start from these bytes would prove nothing.
    const qint64 kept = QFileInfo(folder.filePath(QStringLiteral("Large.mp4"))).size();
    ASSERT_GT(kept, 0);

    // Resumed from the fast copy of the same file.
    worker->ContinueDownload();
    std::vector<DownloadProgressDetail> resumed;
    // Another address but the same folder and name, so the download finds the partial Large.mp4
    // and goes on from there.
    DownloadParameter again = download(folder.path(), sitePage("large"), QStringLiteral("Large"));
    const DownloadRun run = runDownload(worker.get(), again, [&](Reelsiftlib *running) {
        // Samples every 2 ms until the worker's thread ends. The fast copy may be over soon, so
        // the number of samples varies.
        while (running->isRunning()) {
            resumed.push_back(ProgressDetail(running));
            QThread::msleep(2);
        }
    });
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    for (const DownloadProgressDetail &detail : resumed) {
        // Samples from before the first count are 0 and are skipped. From then on a count below
        // `kept` would mean that the download began again from nothing or left out the bytes
        // already on disk.
        if (detail.doneBytes > 0)
            EXPECT_GE(detail.doneBytes, kept) << "bytes done include those the file held";
    }
    // Read after the job is over: the last numbers stay available and cover the whole file, not
    // just the resumed part.
    const DownloadProgressDetail last = ProgressDetail(worker.get());
    EXPECT_EQ(last.doneBytes, size);
    EXPECT_EQ(last.totalBytes, size);
    EXPECT_EQ(LastJobOutcome(worker.get()).error, JobError::None);
}

TEST(JobOutcome, ThePairsAudioStreamIsStreamOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::unique_ptr<Reelsiftlib> worker = makeWorker(103);
    ASSERT_NE(worker, nullptr);
    // Video and audio have separate addresses, so the worker fetches two files one after the
    // other, and the detail read at the end belongs to the second.
    DownloadParameter pair = download(folder.path(), siteUrl(QStringLiteral("/dash/video-240.mp4")), QStringLiteral("Pair"));
    pair.AudioUrl = siteUrl(QStringLiteral("/dash/audio.m4a"));
    pair.AudioExt = QStringLiteral("m4a");
    const DownloadRun run = runDownload(worker.get(), pair);
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    const DownloadProgressDetail last = ProgressDetail(worker.get());
    EXPECT_EQ(last.stream, 1);
    // The audio is saved with a 1 after the name, as Pair1.m4a. The count matches that file alone,
    // so it starts anew for each stream and is not a sum over the pair.
    EXPECT_EQ(last.doneBytes, QFileInfo(folder.filePath(QStringLiteral("Pair1.m4a"))).size());
}

TEST(JobOptions, ARateLimitSlowsTheDownloadToIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::unique_ptr<Reelsiftlib> worker = makeWorker(104);
    ASSERT_NE(worker, nullptr);
    // Measured on the site's own copy on disk: the "www" folder followed by the clip's path.
    const qint64 size = QFileInfo(siteValue(QStringLiteral("www")) + siteValue(QStringLiteral("clip_mp4"))).size();
    ASSERT_GT(size, 0);
    // The same rate as the option's "64K", in bytes per second: 65536.
    const qint64 rate = 64 * 1024;
    ASSERT_TRUE(SetJobOption(worker.get(), QStringLiteral("limit-rate"), QStringLiteral("64K")));
    QElapsedTimer timer;
    timer.start();
    const DownloadRun run = runDownload(worker.get(), download(folder.path(), sitePage("clip_mp4"), QStringLiteral("Limited")));
    // The shortest time allowed leaves out the first 512 KiB. For a clip of 1 MiB it would be
    // 524288 * 1000 / 65536 = 8000 ms. The clip has to be larger than 512 KiB for this bound to
    // show anything.
    const qint64 elapsedMs = timer.elapsed();
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    // The engine lets the first block through at once and holds the rest to the rate.
    EXPECT_GE(elapsedMs, (size - 512 * 1024) * 1000 / rate) << size << " bytes";
}

TEST(JobOptions, CookiesReachThePageAndTheMedia)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString cookies = writeMemberCookies(folder);
    // Kept for the comparison at the end, which shows that neither the parse nor the download
    // wrote to the file.
    const QByteArray cookiesBefore = readWholeFile(cookies);
    std::unique_ptr<Reelsiftlib> worker = makeWorker(105);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(SetJobOption(worker.get(), QStringLiteral("cookies-file"), cookies));
    const ParseResult parsed = runParser(worker.get(), sitePage("members"));
    ASSERT_EQ(parsed.videos.size(), 1);
    ASSERT_FALSE(parsed.videos.first().formats.isEmpty());
    // The download uses the address that the parse found, as a host would, and not one the test
    // knows beforehand.
    const QString media = parsed.videos.first().formats.first().url;
    // The poster lies behind the cookie too.
    EXPECT_TRUE(QFileInfo(parsed.videos.first().thumbnail).isFile()) << parsed.videos.first().thumbnail.toStdString();
    // Makes sure that the media lies behind the cookie as well; otherwise the download would
    // succeed without one and show nothing.
    EXPECT_TRUE(media.contains(QLatin1String("/members/"))) << media.toStdString();
    const DownloadRun run = runDownload(worker.get(), download(folder.path(), media, QStringLiteral("Member")));
    EXPECT_EQ(run.final.Status, DownloadSuccess);
    // Compared byte for byte with the site's clip, so a saved error page cannot pass for the
    // video.
    EXPECT_EQ(readWholeFile(folder.filePath(QStringLiteral("Member.mp4"))),
              readWholeFile(siteValue(QStringLiteral("www")) + siteValue(QStringLiteral("clip_mp4"))));
    EXPECT_EQ(readWholeFile(cookies), cookiesBefore) << "the user's cookie file is only read";
    // Searches the log for the cookie's name, so a logged cookie header or file line would be
    // found.
    const QString log = HostSession::logLines().join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QLatin1String("reelsift_member"))) << "no cookie in the log";
}

TEST(JobOptions, CookiesFromBrowserProfiles)
{
    // Profiles of both kinds of browser that the test makes, each holding the
    // members' cookie in its browser's own store.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Chrome and Brave profiles are made with the same kind of store as Chromium's, so four
    // browser names need only two store formats.
    const struct {
        const char *browser;
        const char *store;
    } cases[] = {{"firefox", "firefox"}, {"chromium", "chromium"}, {"chrome", "chromium"}, {"brave", "chromium"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.browser);
        const QString profile = folder.filePath(QLatin1String(c.browser));
        // The script writes a profile holding one cookie, given by host, name and value: the same
        // cookie that writeMemberCookies() puts in its file.
        const ProgramRun made = runProgram(QStringLiteral(REELSIFT_PYTHON),
                                           {QStringLiteral(REELSIFT_SOURCE_DIR "/tests/site/cookiestores.py"),
                                            QLatin1String(c.store), profile, QStringLiteral("127.0.0.1"),
                                            QStringLiteral("reelsift_member"), QStringLiteral("yes")});
        ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
        // A new worker for each browser, so cookies read for the one before cannot help. The
        // number 106 can be used again because the previous worker is gone by then.
        std::unique_ptr<Reelsiftlib> worker = makeWorker(106);
        ASSERT_NE(worker, nullptr);
        // The value is the browser, a colon and the profile's folder, e.g. "brave:/tmp/x/brave".
        ASSERT_TRUE(SetJobOption(worker.get(), QStringLiteral("cookies-from-browser"),
                                 QLatin1String(c.browser) + QLatin1Char(':') + profile));
        const ParseResult parsed = runParser(worker.get(), sitePage("members"));
        // The members page answers 403 without the cookie, so one video found means that the
        // cookie was read from the store.
        EXPECT_EQ(parsed.videos.size(), 1) << LastJobOutcome(worker.get()).reason.toStdString();
    }

    // A profile without a store: the reason names the browser and the place.
    std::unique_ptr<Reelsiftlib> worker = makeWorker(107);
    ASSERT_NE(worker, nullptr);
    // The folder exists but holds no cookie store, so the browser's name and the path are accepted
    // as an option and the failure comes only with the job.
    const QString empty = folder.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(SetJobOption(worker.get(), QStringLiteral("cookies-from-browser"), QStringLiteral("firefox:") + empty));
    EXPECT_TRUE(runParser(worker.get(), sitePage("members")).videos.isEmpty());
    const JobOutcome outcome = LastJobOutcome(worker.get());
    // Engine and not HttpStatus: the job has to fail over the cookies themselves, and not go on
    // without them to the page's 403.
    EXPECT_EQ(errorName(outcome.error), errorName(JobError::Engine)) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.contains(QLatin1String("firefox"))) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.contains(empty)) << outcome.reason.toStdString();
}
