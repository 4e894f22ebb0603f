#include "hostsession.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <gtest/gtest.h>

namespace {

class InterpreterEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitLizePython(); }
    void TearDown() override { FinalizePython(); }
};

const auto *environment = testing::AddGlobalTestEnvironment(new InterpreterEnvironment);

QTemporaryDir &logDir()
{
    static QTemporaryDir dir;
    return dir;
}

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
    worker->SetCallBackFunc(nullptr, nullptr);
    QMutexLocker locker(&collector.mutex);
    return collector.run;
}

std::unique_ptr<Reelsiftlib> makeWorker(int identify)
{
    std::unique_ptr<Reelsiftlib> worker(Creat(nullptr, HostSession::logFolder().toUtf8().constData()));
    EXPECT_NE(worker, nullptr);
    if (worker)
        worker->SetIdentify(identify);
    return worker;
}

QString HostSession::logFolder()
{
    return logDir().path() + QLatin1Char('/');
}

QStringList HostSession::logLines()
{
    const QDir dir(logDir().path());
    const QStringList logs = dir.entryList({QStringLiteral("*.log")}, QDir::Files);
    if (logs.isEmpty())
        return {};
    QFile file(dir.filePath(logs.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QStringList HostSession::jobLines(int identify, const char *mode)
{
    // Parser jobs mark their lines with "=====", download jobs with "*****".
    const bool download = qstrcmp(mode, "DownloadMode") == 0;
    const QString marker = QStringLiteral("%1%2%3").arg(identify).arg(QLatin1String(download ? "*****" : "=====")).arg(QLatin1String(mode));
    const QStringList lines = logLines();
    int first = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(marker))
            continue;
        if (lines[i].contains(QLatin1String("begin")))
            first = i;
        else if (lines[i].contains(QLatin1String("end")) && first >= 0)
            return lines.mid(first, i - first + 1);
    }
    return {};
}

QList<ParsedVideo> copyVideos(const MediaInfoList &list)
{
    QList<ParsedVideo> videos;
    for (const MediaInfo *info : list) {
        ParsedVideo video;
        video.title = info->Title;
        video.url = info->Url;
        video.thumbnail = info->ThumbnailPath;
        video.duration = info->Duration;
        for (const MediaFormat *format : info->Formats)
            video.formats.append(copyFormat(*format));
        if (!info->RequestedFormats.isEmpty()) {
            video.hasPair = true;
            const FormatPair *pair = info->RequestedFormats.first();
            video.pairHasVideo = pair->Video != nullptr;
            video.pairHasAudio = pair->Audio != nullptr;
            if (pair->Video)
                video.pairVideo = copyFormat(*pair->Video);
            if (pair->Audio)
                video.pairAudio = copyFormat(*pair->Audio);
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
    worker->SetThumbnailsPath(thumbnails.isNull() ? sessionThumbnails.path() + QLatin1Char('/') : thumbnails);
    worker->start();
    EXPECT_TRUE(worker->wait(180000)) << "parser job did not end";
    worker->SetCallBackFunc(nullptr, nullptr);
    return collector.result;
}
