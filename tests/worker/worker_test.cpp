// The worker as a host sees it through libReelsiftlib.so, before any script
// work: dispatch, reports, the stop flag and threads.

#include "reportrecorder.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Ownership passes to the unique_ptr. The check is an EXPECT because the ASSERT macros return
// without a value and so do not compile in a function that returns one. The test goes on after a
// failure here.
std::unique_ptr<Reelsiftlib> makeWorker()
{
    std::unique_ptr<Reelsiftlib> worker(Creat(nullptr, nullptr));
    EXPECT_NE(worker, nullptr);
    return worker;
}

// Waits for the worker's thread to end. The flag, set on that thread as it
// finishes, also orders its work before whatever the test does next in a way
// ThreadSanitizer sees: the ordering QThread::wait() gives lies inside Qt,
// which is not instrumented.
class ThreadEnd
{
public:
    // Build this before start(): a thread that finishes before the connection exists would leave
    // the flag false for good. The connection has to be direct, because the context object belongs
    // to the thread that created it; a queued call would wait for an event loop that these tests
    // do not run. The flag is not reset, so each start needs a ThreadEnd of its own.
    explicit ThreadEnd(QThread *thread)
        : m_connection(QObject::connect(
              thread, &QThread::finished, thread, [this] { m_finished.store(true, std::memory_order_release); },
              Qt::DirectConnection))
        , m_thread(thread)
    {
    }
    // The lambda holds `this`, and the same worker may be started again after this object is gone,
    // so the connection must not outlive it.
    ~ThreadEnd() { QObject::disconnect(m_connection); }
    bool wait()
    {
        // False after 60 seconds without an end, and then the flag is not read at all. The acquire
        // load pairs with the release store in the lambda, so what the job wrote before finishing
        // is visible once this returns true.
        return m_thread->wait(60000) && m_finished.load(std::memory_order_acquire);
    }

private:
    std::atomic<bool> m_finished{false};
    QMetaObject::Connection m_connection;
    QThread *m_thread;
};

void runOnThread(Reelsiftlib *worker)
{
    ThreadEnd end(worker);
    worker->start();
    // A failed ASSERT leaves just this helper; the calling test records the failure and continues.
    ASSERT_TRUE(end.wait());
}

} // namespace

// Uses the base class directly instead of an object from Creat. Its setters must leave no trace:
// identifier 42 reads back as 0, and a stop leaves the status at 0. The job is run both on this
// thread and on its own, and neither may call the recorder.
TEST(PlainInterface, IgnoresEverything)
{
    Reelsiftlib plain;
    ReportRecorder recorder;
    plain.SetUrl(QStringLiteral("http://127.0.0.1/"));
    plain.SetProxy(QStringLiteral("127.0.0.1:1"));
    plain.SetCertificatePtah(QStringLiteral("/tmp/cert"));
    plain.SetThumbnailsPath(QStringLiteral("/tmp/"));
    plain.SetCallBackFunc(&recorder, &ReportRecorder::callback);
    plain.SetIdentify(42);
    plain.SetWorkMode(DownloadMode);
    plain.SetDownloadParameter(DownloadParameter{});
    plain.StopDownload();
    plain.PauseDownload();
    plain.SetDownloadInfo(DownloadCallBackInfo{5, 0});
    EXPECT_EQ(plain.GetIdentify(), 0);
    EXPECT_EQ(plain.GetStatus(), 0);
    plain.run();
    runOnThread(&plain);
    EXPECT_TRUE(recorder.taken().isEmpty());
    EXPECT_STREQ(plain.metaObject()->className(), "Reelsiftlib");
}

TEST(Worker, MetaObjectAndCast)
{
    auto worker = makeWorker();
    EXPECT_STREQ(worker->metaObject()->className(), "ParserThread");
    EXPECT_EQ(qobject_cast<Reelsiftlib *>(worker.get()), worker.get());
    EXPECT_TRUE(worker->inherits("QThread"));
}

TEST(Worker, ModeSelectsJobAndEachJobReportsOnce)
{
    const struct {
        // The mode is a plain int so that values besides the two modes can be cast in: 2 and -1
        // must both run the parser job.
        int mode;
        ParserThreadWorkMode reported;
    } cases[] = {{0, ParserMode}, {1, DownloadMode}, {2, ParserMode}, {-1, ParserMode}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        auto worker = makeWorker();
        ReportRecorder recorder;
        worker->SetCallBackFunc(&recorder, &ReportRecorder::callback);
        worker->SetIdentify(7);
        worker->SetWorkMode(static_cast<ParserThreadWorkMode>(c.mode));
        runOnThread(worker.get());
        const auto reports = recorder.taken();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].userData, &recorder);
        EXPECT_EQ(reports[0].mode, c.reported);
        EXPECT_EQ(reports[0].value, 7);
        ASSERT_NE(reports[0].data, nullptr);
        // A download report is checked through the recorder's copy, since the reported struct is a
        // local of the job and is gone by now. The parser's list is read through the reported
        // pointer itself, which works as long as the worker lives.
        if (c.reported == DownloadMode) {
            EXPECT_EQ(reports[0].info.Status, DownloadFail);
        } else {
            EXPECT_TRUE(static_cast<MediaInfoList *>(reports[0].data)->isEmpty());
        }
    }
}

TEST(Worker, IdentifierIsZeroUntilSet)
{
    auto worker = makeWorker();
    ReportRecorder recorder;
    worker->SetCallBackFunc(&recorder, &ReportRecorder::callback);
    EXPECT_EQ(worker->GetIdentify(), 0);
    // One run before the identifier is set and one after it, so the two reports must carry 0 and
    // then -3.
    runOnThread(worker.get());
    worker->SetIdentify(-3);
    EXPECT_EQ(worker->GetIdentify(), -3);
    runOnThread(worker.get());
    const auto reports = recorder.taken();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].value, 0);
    EXPECT_EQ(reports[1].value, -3);
}

TEST(Worker, NoCallbackMeansNoReport)
{
    auto worker = makeWorker();
    ReportRecorder recorder;
    worker->SetCallBackFunc(&recorder, &ReportRecorder::callback);
    // A real callback is installed first, so this shows that a null function replaces it, even
    // with the user data still given.
    worker->SetCallBackFunc(&recorder, nullptr);
    runOnThread(worker.get());
    // SetDownloadInfo reports without a job, so this second way to the callback must stay silent
    // as well.
    worker->SetDownloadInfo(DownloadCallBackInfo{50, 0});
    EXPECT_TRUE(recorder.taken().isEmpty());
}

TEST(Worker, StopFlagIsSetAndClearedOnlyByTheHost)
{
    auto worker = makeWorker();
    EXPECT_EQ(worker->GetStatus(), 0);
    // Pause and stop raise the same flag to 1, so GetStatus cannot tell them apart;
    // ContinueDownload withdraws either.
    worker->PauseDownload();
    EXPECT_EQ(worker->GetStatus(), 1);
    worker->ContinueDownload();
    EXPECT_EQ(worker->GetStatus(), 0);
    worker->StopDownload();
    EXPECT_EQ(worker->GetStatus(), 1);

    // No job resets it, and a download started after a stop ends as stopped
    // only once its script call ran; without a script it fails.
    for (ParserThreadWorkMode mode : {ParserMode, DownloadMode}) {
        worker->SetWorkMode(mode);
        runOnThread(worker.get());
        EXPECT_EQ(worker->GetStatus(), 1);
    }
    worker->ContinueDownload();
    EXPECT_EQ(worker->GetStatus(), 0);
}

TEST(Worker, DownloadInfoReachesHostAsDownloadReport)
{
    auto worker = makeWorker();
    ReportRecorder recorder;
    worker->SetCallBackFunc(&recorder, &ReportRecorder::callback);
    worker->SetIdentify(11);
    const DownloadCallBackInfo sent{37, 0};
    worker->SetDownloadInfo(sent);
    // No thread was started: the report is made inside SetDownloadInfo, so it is already recorded
    // when that call returns.
    const auto reports = recorder.taken();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].mode, DownloadMode);
    EXPECT_EQ(reports[0].value, 11);
    EXPECT_NE(reports[0].data, &sent) << "the callee's own copy is reported";
    EXPECT_EQ(reports[0].info.Progress, 37);
    EXPECT_EQ(reports[0].info.Status, 0);
}

TEST(Worker, SecondStartKeepsTheListAddress)
{
    auto worker = makeWorker();
    ReportRecorder recorder;
    worker->SetCallBackFunc(&recorder, &ReportRecorder::callback);
    runOnThread(worker.get());
    worker->SetUrl(QStringLiteral("second"));
    runOnThread(worker.get());
    worker->run(); // a host may run the job on its own thread
    const auto reports = recorder.taken();
    ASSERT_EQ(reports.size(), 3);
    // Two threaded runs and one direct run, with a new URL in between, must all hand out one
    // address. Just the pointers are compared, not what the list held at each report.
    EXPECT_EQ(reports[0].data, reports[1].data);
    EXPECT_EQ(reports[1].data, reports[2].data);
    EXPECT_EQ(reports[2].mode, ParserMode);
}

TEST(Worker, DirectRunReportsOnTheCallingThread)
{
    auto worker = makeWorker();
    struct Seen {
        std::atomic<int> reports{0};
        std::atomic<QThread *> thread{nullptr};
    } seen;
    // The lambda captures nothing, so it converts to the plain function pointer the callback
    // needs; its state comes in through the user pointer.
    worker->SetCallBackFunc(&seen, [](void *user, ParserThreadWorkMode, int, void *) {
        auto *s = static_cast<Seen *>(user);
        s->thread = QThread::currentThread();
        ++s->reports;
    });
    worker->SetWorkMode(DownloadMode);
    worker->run();
    EXPECT_EQ(seen.reports.load(), 1);
    EXPECT_EQ(seen.thread.load(), QThread::currentThread());
    runOnThread(worker.get());
    EXPECT_EQ(seen.reports.load(), 2);
    // Inside a running QThread, currentThread() is the QThread object itself, so the worker's own
    // address identifies its thread.
    EXPECT_EQ(seen.thread.load(), worker.get());
}

// While a job's report is in progress on the worker's thread, other threads
// request and withdraw stops and read the flag back.
TEST(WorkerConcurrency, StopFlagFromManyThreadsWhileAJobRuns)
{
    auto worker = makeWorker();
    struct Gate {
        std::atomic<bool> inReport{false};
        std::atomic<bool> release{false};
    } gate;
    // Holds the job inside its report until the gate opens. The loop gives up after 20000 sleeps
    // of 500 microseconds, about ten seconds, so a test that fails early does not block the worker
    // for ever.
    worker->SetCallBackFunc(&gate, [](void *user, ParserThreadWorkMode, int, void *) {
        auto *g = static_cast<Gate *>(user);
        g->inReport = true;
        for (int i = 0; i < 20000 && !g->release; ++i)
            QThread::usleep(500);
    });
    worker->SetWorkMode(DownloadMode);
    // Started by hand, not with runOnThread, because the test has to act while the job is still
    // running.
    ThreadEnd end(worker.get());
    worker->start();
    for (int i = 0; i < 20000 && !gate.inReport; ++i)
        QThread::usleep(500);
    ASSERT_TRUE(gate.inReport.load());

    std::vector<std::thread> threads;
    std::atomic<int> badReads{0};
    for (int t = 0; t < 8; ++t) {
        // `t` is copied because the loop changes it while the threads run. Four odd-numbered
        // threads stop and four even-numbered ones continue. Another thread may write between a
        // thread's own write and its read, so a read is checked just for being 0 or 1.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i) {
                if (t % 2)
                    worker->StopDownload();
                else
                    worker->ContinueDownload();
                const int status = worker->GetStatus();
                if (status != 0 && status != 1)
                    ++badReads;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Set after the joins, so this is the last write and the final status is known to be 1. The
    // job ends after it, which also shows that finishing does not clear the flag.
    worker->StopDownload();
    gate.release = true;
    ASSERT_TRUE(end.wait());
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(worker->GetStatus(), 1);
}
