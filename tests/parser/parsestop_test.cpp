// Stopping a parser job: a stop request ends the page parse in the script
// while the engine waits on a server that keeps trickling its answer, and
// the job still makes its one report.

#include "hostsession.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

const int kStopBoundMs = 10000; // "within a few seconds", generously
const int kServerWaitMs = 30000;

// tests/site/trickleserver.py for one test: a page whose body comes a byte a
// second, so the engine's socket time-out never ends the read.
class TrickleServer
{
public:
    TrickleServer()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(REELSIFT_SOURCE_DIR "/tests/site/trickleserver.py"), QStringLiteral("1"),
                         QStringLiteral("240")});
        const QString first = nextLine(kServerWaitMs);
        if (first.startsWith(QLatin1String("port ")))
            m_port = first.mid(5).toInt();
    }
    ~TrickleServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(QLatin1String(path));
    }
    bool listening() const { return m_port > 0; }

    // Waits up to `ms` for the server to say `word` ("open", "closed").
    bool waitFor(const char *word, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (nextLine(int(ms - timer.elapsed())) == QLatin1String(word))
                return true;
        }
        return false;
    }
    // How often the server said `word` in what it printed so far.
    int count(const char *word)
    {
        while (m_process.waitForReadyRead(200))
            drain();
        drain();
        return m_seen.count(QLatin1String(word));
    }

private:
    void drain()
    {
        while (m_process.canReadLine())
            m_pending.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    QString nextLine(int ms)
    {
        drain();
        QElapsedTimer timer;
        timer.start();
        while (m_pending.isEmpty() && timer.elapsed() < ms && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(qMax(1, int(ms - timer.elapsed())));
            drain();
        }
        if (m_pending.isEmpty())
            return {};
        m_seen.append(m_pending.first());
        return m_pending.takeFirst();
    }

    QProcess m_process;
    QStringList m_pending;
    QStringList m_seen;
    int m_port = 0;
};

// One parser job on its own thread, seen from the host's side.
struct Job {
    std::unique_ptr<Reelsiftlib> worker;
    QMutex mutex;
    int reports = 0;
    int videos = -1;

    explicit Job(int identify, const QString &url)
        : worker(makeWorker(identify))
    {
        worker->SetUrl(url);
        worker->SetWorkMode(ParserMode);
        worker->SetCallBackFunc(this, [](void *user, ParserThreadWorkMode, int, void *data) {
            auto *job = static_cast<Job *>(user);
            QMutexLocker locker(&job->mutex);
            ++job->reports;
            job->videos = static_cast<MediaInfoList *>(data)->size();
        });
    }
    ~Job()
    {
        // A job that outlived its test is stopped before its worker goes.
        worker->StopDownload();
        worker->wait(60000);
    }
    // Milliseconds until the job's thread ended, or -1 past `ms`.
    qint64 waitMs(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        return worker->wait(ms) ? timer.elapsed() : -1;
    }
};

// Open files (sockets included) and threads of this process.
int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}
int threads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::Dirs).size());
}

// The value of `count` once it is back at `expected` or below, or after a
// few seconds: an ended thread leaves the process a moment after wait()
// returns. It may end below: a helper thread of the first job (a host name
// lookup, say) can retire meanwhile.
int settled(int (*count)(), int expected)
{
    int value = count();
    for (int i = 0; i < 100 && value > expected; ++i) {
        QThread::msleep(50);
        value = count();
    }
    return value;
}

} // namespace

TEST(ParserStop, StopEndsAParseThatKeepsTrickling)
{
    TrickleServer server;
    ASSERT_TRUE(server.listening());
    // A first parse loads the engine, which keeps what it opens for the
    // process; a stopped parse leaves nothing open beyond that.
    auto warm = makeWorker(300);
    ASSERT_EQ(runParser(warm.get(), sitePage("clip_mp4")).videos.size(), 1);
    const int filesBefore = openFiles();
    const int threadsBefore = threads();

    Job job(301, server.url("slow.html"));
    job.worker->start();
    ASSERT_TRUE(server.waitFor("open", kServerWaitMs)) << "the engine did not ask for the page";
    // Let the engine settle into its read of the body.
    QThread::msleep(1500);
    ASSERT_TRUE(job.worker->isRunning()) << "the parse ended before it was stopped";

    job.worker->StopDownload();
    const qint64 took = job.waitMs(kStopBoundMs);
    EXPECT_GE(took, 0) << "the stopped parse did not end within " << kStopBoundMs << " ms";
    job.waitMs(120000);
    EXPECT_EQ(job.reports, 1);
    EXPECT_EQ(job.videos, 0);
    EXPECT_TRUE(server.waitFor("closed", 5000)) << "the page's connection stayed open";
    EXPECT_LE(settled(openFiles, filesBefore), filesBefore);
    EXPECT_LE(settled(threads, threadsBefore), threadsBefore);

    const QStringList lines = HostSession::jobLines(301);
    EXPECT_TRUE(lines.contains(QStringLiteral("[SniffingURL] stopped"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.value(lines.size() - 2), QStringLiteral("pasre fail"));
}

// A stop that comes before the job's script call, or after the job ended,
// is not lost and does not reach another job.
TEST(ParserStop, StopBeforeTheParseAndAfterIt)
{
    TrickleServer server;
    ASSERT_TRUE(server.listening());

    Job early(302, server.url("early.html"));
    early.worker->StopDownload();
    early.worker->start();
    EXPECT_GE(early.waitMs(kStopBoundMs), 0) << "a parse started after a stop went on";
    early.waitMs(120000);
    EXPECT_EQ(early.reports, 1);
    EXPECT_EQ(early.videos, 0);
    EXPECT_TRUE(HostSession::jobLines(302).contains(QStringLiteral("[SniffingURL] stopped")));

    // Withdrawn, the stop leaves the next parse of the same worker alone.
    early.worker->ContinueDownload();
    early.worker->SetUrl(sitePage("clip_mp4"));
    early.worker->start();
    ASSERT_GE(early.waitMs(120000), 0);
    EXPECT_EQ(early.reports, 2);
    EXPECT_EQ(early.videos, 1);

    // A stop after the end changes nothing that was reported.
    early.worker->StopDownload();
    EXPECT_EQ(early.worker->GetStatus(), 1);
    EXPECT_EQ(early.reports, 2);
    EXPECT_EQ(early.videos, 1);
}

TEST(ParserStop, StopReachesOnlyItsOwnJob)
{
    TrickleServer server;
    ASSERT_TRUE(server.listening());
    Job first(303, server.url("first.html"));
    Job second(304, server.url("second.html"));
    first.worker->start();
    second.worker->start();
    ASSERT_TRUE(server.waitFor("open", kServerWaitMs));
    ASSERT_TRUE(server.waitFor("open", kServerWaitMs));
    QThread::msleep(1500);

    first.worker->StopDownload();
    EXPECT_GE(first.waitMs(kStopBoundMs), 0);
    EXPECT_TRUE(server.waitFor("closed", 5000));
    // The other parse still waits on its page.
    QThread::msleep(1500);
    EXPECT_TRUE(second.worker->isRunning());
    EXPECT_EQ(server.count("closed"), 1);
    EXPECT_EQ(second.reports, 0);

    second.worker->StopDownload();
    EXPECT_GE(second.waitMs(kStopBoundMs), 0);
    EXPECT_TRUE(server.waitFor("closed", 5000));
    first.waitMs(120000);
    second.waitMs(120000);
    EXPECT_EQ(first.reports, 1);
    EXPECT_EQ(second.reports, 1);
    EXPECT_EQ(first.videos, 0);
    EXPECT_EQ(second.videos, 0);
}
