// What a download job does with whatever already lies at its file name, and
// with other downloads of the same file: it continues only a partial file it
// started itself for the same media, never writes through a link, and lets one
// download at a time write a file.

#include "hostsession.h"
#include "libraryrules.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A download folder and, beside it, a folder the download must never touch.
struct Folders {
    // The folder and all that lies in it go with the object, so a test that declares Folders
    // inside a loop starts each round from two empty folders.
    QTemporaryDir dir;
    // The path ends in a slash because file() and leavePartial put a bare file name straight after
    // it.
    QString folder() const { return dir.path() + QStringLiteral("/out/"); }
    QString file(const QString &name) const { return folder() + name; }
    QString outside(const QString &name) const { return dir.path() + QStringLiteral("/elsewhere/") + name; }
    Folders()
    {
        QDir().mkpath(folder());
        QDir().mkpath(outside(QString()));
    }
};

DownloadParameter clipInto(const Folders &folders, const QString &url)
{
    DownloadParameter parameter;
    parameter.VideoUrl = url;
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = folders.folder();
    parameter.FileName = QStringLiteral("Clip");
    return parameter;
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// Every entry under the temporary folder: links by their target, files by their bytes.
QMap<QString, QByteArray> snapshot(const Folders &folders)
{
    QMap<QString, QByteArray> entries;
    // System is in the filter because a link whose target is missing is listed only with it;
    // without it the dangling-link case would look empty before and after.
    QDirIterator it(folders.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // The link test comes first: isFile() follows a link, so a link to a file would otherwise
        // be stored by its target's bytes, and a dangling one as a folder.
        if (info.isSymLink())
            entries.insert(info.filePath(), "link to " + info.symLinkTarget().toUtf8());
        else if (info.isFile())
            entries.insert(info.filePath(), readWholeFile(info.filePath()));
        else
            entries.insert(info.filePath(), "folder");
    }
    return entries;
}

// A download of the slow large file into `parameter`'s name, stopped once
// some of it is on disk: a partial file with its record.
void leavePartial(const DownloadParameter &parameter, int identify)
{
    // The number tells this job's log lines from those of the job under test, which
    // HostSession::jobLines picks out by number.
    auto worker = makeWorker(identify);
    DownloadParameter slow = parameter;
    slow.VideoUrl = sitePage("large_slow");
    const QString file = parameter.DestPath + parameter.FileName + QStringLiteral(".mp4");
    const DownloadRun run = runDownload(worker.get(), slow, [&](Reelsiftlib *running) {
        // Polls the file for at most 600 x 20 ms = 12 s; a download that never gets going is
        // stopped all the same and fails the checks below.
        for (int i = 0; i < 600 && fileSize(file) < 256 * 1024; ++i)
            QThread::msleep(20);
        running->StopDownload();
    });
    // An ASSERT leaves this helper alone, not the test that called it, so the caller has to ask
    // HasFatalFailure() afterwards.
    ASSERT_EQ(run.final.Status, DownloadManualStop);
    ASSERT_GE(fileSize(file), 256 * 1024);
    ASSERT_TRUE(QFileInfo::exists(downloadRecordFile(file)));
}

} // namespace

TEST(ExistingFiles, OnlyAPartialStartedHereIsContinued)
{
    // 21 bytes repeated 10000 times make 210000, for the file that is to be larger than the clip.
    const QByteArray userData = QByteArray("the user's own notes\n").repeated(10000);
    const struct {
        const char *name;
        std::function<void(const Folders &, const DownloadParameter &)> prepare;
        const char *reason;
    } cases[] = {
        {"unrelated larger file", [&](const Folders &f, const DownloadParameter &) { writeWholeFile(f.file("Clip.mp4"), userData); },
         "was not started by this download"},
        {"unrelated smaller file", [](const Folders &f, const DownloadParameter &) { writeWholeFile(f.file("Clip.mp4"), "short"); },
         "was not started by this download"},
        {"finished download of other media",
         [](const Folders &, const DownloadParameter &p) {
             auto worker = makeWorker(502);
             DownloadParameter other = p;
             other.VideoUrl = siteUrl(QStringLiteral("/media/second.mp4"));
             ASSERT_EQ(runDownload(worker.get(), other).final.Status, DownloadSuccess);
         },
         "was not started by this download"},
        {"partial file of other media", [](const Folders &, const DownloadParameter &p) { leavePartial(p, 503); },
         "was started for other media"},
        {"link to a file elsewhere",
         [&](const Folders &f, const DownloadParameter &) {
             writeWholeFile(f.outside("victim.mp4"), userData);
             ASSERT_TRUE(QFile::link(f.outside("victim.mp4"), f.file("Clip.mp4")));
         },
         "is a symbolic link"},
        {"dangling link out of the folder",
         [](const Folders &f, const DownloadParameter &) {
             // Nothing lies at planted.mp4, so a download that wrote through the link would create
             // it, and the second snapshot would hold an entry more.
             ASSERT_TRUE(QFile::link(f.outside("planted.mp4"), f.file("Clip.mp4")));
         },
         "is a symbolic link"},
        {"link in place of the record",
         [&](const Folders &f, const DownloadParameter &) {
             writeWholeFile(f.outside("victim.txt"), userData);
             ASSERT_TRUE(QFile::link(f.outside("victim.txt"), downloadRecordFile(f.file("Clip.mp4"))));
         },
         "is a symbolic link"},
    };
    // Raised before each use, so the seven cases run as jobs 511 to 517, clear of 502 and 503,
    // which prepare two of them.
    int identify = 510;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        const DownloadParameter parameter = clipInto(folders, sitePage("clip_mp4"));
        c.prepare(folders, parameter);
        if (::testing::Test::HasFatalFailure())
            return;
        // Taken after prepare(), so it also holds what a preparing download left, its record
        // included.
        const QMap<QString, QByteArray> before = snapshot(folders);

        auto worker = makeWorker(++identify);
        const DownloadRun run = runDownload(worker.get(), parameter);
        EXPECT_EQ(run.final.Status, DownloadFail);
        EXPECT_TRUE(snapshot(folders) == before) << "the download changed what was there";
        // The refusal has to stand once in the job's own lines, with both the reason and the full
        // file name, so a failure for another cause does not pass.
        const QStringList refused = HostSession::jobLines(identify, "DownloadMode").filter(QLatin1String("download refused: "));
        ASSERT_EQ(refused.size(), 1) << HostSession::jobLines(identify, "DownloadMode").join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(refused[0].contains(QLatin1String(c.reason))) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(folders.folder() + QStringLiteral("Clip.mp4"))) << refused[0].toStdString();
    }
}

TEST(ExistingFiles, FinishedFileLosesItsRecordAndEmptyFailureLeavesNothing)
{
    Folders folders;
    auto worker = makeWorker(520);
    ASSERT_EQ(runDownload(worker.get(), clipInto(folders, sitePage("clip_mp4"))).final.Status, DownloadSuccess);
    // Hidden files are listed as well, so a leftover record would show even under a name that
    // begins with a dot.
    EXPECT_EQ(QDir(folders.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Clip.mp4")});

    // A pair is finished when both of its streams are.
    Folders pair;
    DownloadParameter parameter = clipInto(pair, siteUrl(QStringLiteral("/dash/video-240.mp4")));
    // With a second address the job writes two files, and the stream's number goes into each name:
    // Clip0.mp4 and Clip1.m4a.
    parameter.AudioUrl = siteUrl(QStringLiteral("/dash/audio.m4a"));
    parameter.AudioExt = QStringLiteral("m4a");
    auto pairWorker = makeWorker(522);
    ASSERT_EQ(runDownload(pairWorker.get(), parameter).final.Status, DownloadSuccess);
    EXPECT_EQ(QDir(pair.folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Clip0.mp4"), QStringLiteral("Clip1.m4a")}));

    // A failure before the first byte leaves neither an empty file nor a record.
    Folders empty;
    auto failing = makeWorker(521);
    ASSERT_EQ(runDownload(failing.get(), clipInto(empty, siteUrl(QStringLiteral("/media/missing.mp4")))).final.Status,
              DownloadFail);
    EXPECT_EQ(QDir(empty.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

TEST(ExistingFiles, OneDownloadAtATimeWritesAFile)
{
    struct Job {
        std::unique_ptr<Reelsiftlib> worker;
        QMutex mutex;
        // Keeps the last status other than 0. The callback writes it under the mutex; the test
        // reads it once the worker has finished.
        int status = 0;
    };
    Folders folders;
    const DownloadParameter parameter = clipInto(folders, sitePage("large_slow"));
    const QString file = folders.file(QStringLiteral("Clip.mp4"));
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < 4; ++i) {
        auto job = std::make_unique<Job>();
        job->worker = makeWorker(530 + i);
        job->worker->SetWorkMode(DownloadMode);
        job->worker->SetDownloadParameter(parameter);
        // The job reaches the callback as `user`; it lives behind a unique_ptr so that its address
        // holds when the vector grows.
        job->worker->SetCallBackFunc(job.get(), [](void *user, ParserThreadWorkMode, int, void *data) {
            auto *j = static_cast<Job *>(user);
            const auto *info = static_cast<DownloadCallBackInfo *>(data);
            QMutexLocker locker(&j->mutex);
            if (info->Status != 0)
                j->status = info->Status;
        });
        jobs.push_back(std::move(job));
    }
    for (auto &job : jobs)
        job->worker->start();

    // Three are refused at once; the fourth is still at work.
    std::vector<Job *> running;
    // The list is rebuilt from nothing each round, for at most 600 x 50 ms = 30 s. The loop also
    // ends at zero running jobs, which the check below then reports.
    for (int i = 0; i < 600; ++i) {
        running.clear();
        for (auto &job : jobs) {
            if (!job->worker->isFinished())
                running.push_back(job.get());
        }
        if (running.size() <= 1)
            break;
        QThread::msleep(50);
    }
    ASSERT_EQ(running.size(), 1u);
    for (auto &job : jobs) {
        if (job.get() != running[0]) {
            EXPECT_EQ(job->status, DownloadFail);
        }
    }
    // The jobs' lines interleave; the file's name is this test's own.
    const QStringList refusals =
        HostSession::logLines().filter(QStringLiteral("download refused: another download is writing ") + file);
    EXPECT_EQ(refusals.size(), 3) << refusals.join(QLatin1Char('\n')).toStdString();

    running[0]->worker->StopDownload();
    ASSERT_TRUE(running[0]->worker->wait(30000));
    EXPECT_EQ(running[0]->status, DownloadManualStop);
    // Shorter than the whole, so the stop came in time and the next job has something left to
    // fetch.
    EXPECT_LT(fileSize(file), siteValue(QStringLiteral("large_size")).toLongLong());

    // The one that wrote it continues it, byte for byte.
    auto resume = makeWorker(534);
    // The address changes from the slow to the fast one, yet the partial file must be taken as the
    // same media and continued.
    DownloadParameter fast = parameter;
    fast.VideoUrl = sitePage("large");
    EXPECT_EQ(runDownload(resume.get(), fast).final.Status, DownloadSuccess);
    // The hash covers the whole file, so it also shows that the bytes kept from the stopped job
    // and those fetched later meet without a gap or an overlap.
    EXPECT_EQ(QCryptographicHash::hash(readWholeFile(file), QCryptographicHash::Sha256).toHex(),
              siteValue(QStringLiteral("large_sha256")).toLatin1());
    EXPECT_FALSE(QFileInfo::exists(downloadRecordFile(file)));
}
