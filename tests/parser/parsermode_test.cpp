// Parser jobs end to end: the library, its archive and the real engine against
// the test site.

#include "hostsession.h"
#include "testsupport.h"

#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const ParsedFormat *findByLabel(const ParsedVideo &video, const QString &label)
{
    for (const ParsedFormat &format : video.formats) {
        if (format.label == label)
            return &format;
    }
    return nullptr;
}

} // namespace

TEST(ParserMode, DirectFile)
{
    auto worker = makeWorker(101);
    const QString url = sitePage("clip_mp4");
    const ParseResult result = runParser(worker.get(), url);
    EXPECT_EQ(result.reports, 1);
    ASSERT_EQ(result.videos.size(), 1);
    const ParsedVideo &video = result.videos[0];
    EXPECT_EQ(video.title, QStringLiteral("clip"));
    EXPECT_EQ(video.url, url);
    ASSERT_EQ(video.formats.size(), 1);
    EXPECT_EQ(video.formats[0].url, url);
    EXPECT_EQ(video.formats[0].ext, QStringLiteral("mp4"));
    EXPECT_EQ(video.formats[0].kind, AudioAndVideo);
    EXPECT_FALSE(video.hasPair);
}

TEST(ParserMode, Html5PageWithPosterThumbnail)
{
    auto worker = makeWorker(102);
    QTemporaryDir thumbnails;
    const QString url = sitePage("html5");
    const ParseResult result = runParser(worker.get(), url, QString(), thumbnails.path() + QLatin1Char('/'));
    ASSERT_EQ(result.videos.size(), 1);
    const ParsedVideo &video = result.videos[0];
    EXPECT_EQ(video.title, QStringLiteral("Reelsift test: one video (1)"));
    EXPECT_EQ(video.url, url);
    EXPECT_EQ(video.thumbnail, thumbnails.path() + QStringLiteral("/Reelsifttest:onevideo(1).jpg"));
    QImageReader poster(video.thumbnail);
    EXPECT_EQ(poster.format(), QByteArray("jpeg"));
    EXPECT_EQ(poster.read().size(), QSize(320, 240));
    ASSERT_EQ(video.formats.size(), 1);
    EXPECT_EQ(video.formats[0].url, sitePage("clip_mp4"));
}

TEST(ParserMode, TwoVideosArePlaylistEntries)
{
    auto worker = makeWorker(103);
    const QString url = sitePage("two_videos");
    const ParseResult result = runParser(worker.get(), url);
    ASSERT_EQ(result.videos.size(), 2);
    EXPECT_EQ(result.videos[0].title, QStringLiteral("PT(0)Reelsift test: two videos (1)"));
    EXPECT_EQ(result.videos[1].title, QStringLiteral("PT(1)Reelsift test: two videos (2)"));
    EXPECT_EQ(result.videos[0].formats.value(0).url, sitePage("clip_mp4"));
    EXPECT_EQ(result.videos[1].formats.value(0).url, sitePage("second_mp4"));
    for (const ParsedVideo &video : result.videos)
        EXPECT_EQ(video.url, url);
}

TEST(ParserMode, HlsVariantsLabelledByFrameSize)
{
    auto worker = makeWorker(104);
    const ParseResult result = runParser(worker.get(), sitePage("hls"));
    ASSERT_EQ(result.videos.size(), 1);
    const ParsedVideo &video = result.videos[0];
    EXPECT_EQ(video.title, QStringLiteral("master"));
    ASSERT_EQ(video.formats.size(), 2);
    for (const char *label : {"320 x 240", "160 x 120"}) {
        const ParsedFormat *format = findByLabel(video, QString::fromLatin1(label));
        ASSERT_NE(format, nullptr) << label;
        EXPECT_EQ(format->kind, AudioAndVideo);
        EXPECT_EQ(format->ext, QStringLiteral("mp4"));
        EXPECT_TRUE(format->url.endsWith(QLatin1String(".m3u8"))) << format->url.toStdString();
    }
}

TEST(ParserMode, DashStreamsAndTheChosenPair)
{
    auto worker = makeWorker(105);
    const ParseResult result = runParser(worker.get(), sitePage("dash"));
    ASSERT_EQ(result.videos.size(), 1);
    const ParsedVideo &video = result.videos[0];
    EXPECT_EQ(video.title, QStringLiteral("manifest"));
    ASSERT_EQ(video.formats.size(), 3);
    const ParsedFormat *big = findByLabel(video, QStringLiteral("320 x 240"));
    const ParsedFormat *small = findByLabel(video, QStringLiteral("160 x 120"));
    ASSERT_TRUE(big && small);
    EXPECT_EQ(big->kind, VideoOnly);
    EXPECT_EQ(small->kind, VideoOnly);
    int audioOnly = 0;
    for (const ParsedFormat &format : video.formats)
        audioOnly += format.kind == AudioOnly;
    EXPECT_EQ(audioOnly, 1);

    ASSERT_TRUE(video.hasPair);
    ASSERT_TRUE(video.pairHasVideo && video.pairHasAudio);
    EXPECT_EQ(video.pairVideo.url, big->url);
    EXPECT_EQ(video.pairVideo.kind, VideoOnly);
    EXPECT_EQ(video.pairAudio.kind, AudioOnly);
    EXPECT_EQ(video.pairAudio.ext, QStringLiteral("m4a"));
}

TEST(ParserMode, NonAsciiTitleArrivesIntact)
{
    auto worker = makeWorker(106);
    const ParseResult result = runParser(worker.get(), sitePage("nonascii"));
    ASSERT_EQ(result.videos.size(), 1);
    EXPECT_EQ(result.videos[0].title, siteValue(QStringLiteral("nonascii_title")));
}

TEST(ParserMode, PagesWithoutVideoGiveAnEmptyList)
{
    const QString pages[] = {sitePage("cannot"), sitePage("missing_page"), QString()};
    int identify = 110;
    for (const QString &url : pages) {
        SCOPED_TRACE(url.toStdString());
        auto worker = makeWorker(++identify);
        const ParseResult result = runParser(worker.get(), url);
        EXPECT_EQ(result.reports, 1);
        EXPECT_TRUE(result.videos.isEmpty());
        const QStringList lines = HostSession::jobLines(identify);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.contains(QStringLiteral("[SniffingURL] call successfull")));
        EXPECT_EQ(lines.value(lines.size() - 2), QStringLiteral("pasre fail"));
    }
}

TEST(ParserMode, LogLinesInOrder)
{
    auto worker = makeWorker(120);
    const QString url = sitePage("clip_mp4");
    runParser(worker.get(), url);
    const QStringList lines = HostSession::jobLines(120);
    ASSERT_GE(lines.size(), 2);
    const QString time = lines.first().section(QLatin1Char('='), -1);
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("120=====ParserMode=============begin===============")));
    EXPECT_TRUE(lines.last().startsWith(QLatin1String("120=====ParserMode=========================end=========")));
    EXPECT_EQ(lines.last().section(QLatin1Char('='), -1), time) << "begin and end carry one time text";
    const QStringList expected = {
        lines.first(),
        QStringLiteral("url:") + url + QLatin1Char(' '),
        QStringLiteral("proxy:"),
        QStringLiteral("PyImport_Import"),
        QStringLiteral("PyModule_GetDict"),
        QStringLiteral("PyDict_GetItemString"),
        QStringLiteral("PyEval_CallObject"),
        QStringLiteral("PyArg_Parse"),
        QStringLiteral("[SniffingURL] call successfull"),
        QStringLiteral("ParseData"),
        QStringLiteral("pasre success"),
        lines.last(),
    };
    EXPECT_EQ(lines, expected);
    const QStringList all = HostSession::logLines();
    const int begin = all.indexOf(lines.first());
    ASSERT_GT(begin, 0);
    EXPECT_EQ(all[begin - 1], QString()) << "an empty line comes before the begin line";
    EXPECT_EQ(all.value(begin + lines.size()), QString()) << "and after the end line";
}

TEST(ParserMode, ProxyCarriesThePageRequests)
{
    auto worker = makeWorker(121);
    const ParseResult result = runParser(worker.get(), sitePage("html5"), siteValue(QStringLiteral("proxy_url")));
    ASSERT_EQ(result.videos.size(), 1);
    const QByteArray proxyLog = readWholeFile(siteValue(QStringLiteral("proxy_log")));
    EXPECT_TRUE(proxyLog.contains("/html5.html")) << proxyLog.right(1500).constData();
    EXPECT_TRUE(HostSession::jobLines(121).contains(QStringLiteral("proxy:") + siteValue(QStringLiteral("proxy_url"))));

    // Any text that is not empty, even a blank, goes to the engine as the proxy.
    auto blank = makeWorker(122);
    EXPECT_TRUE(runParser(blank.get(), sitePage("clip_mp4"), QStringLiteral(" ")).videos.isEmpty());
}

TEST(ParserMode, ProxyCredentialsAreNotLogged)
{
    auto worker = makeWorker(123);
    const QString proxy = QStringLiteral("http://user:s3cret@127.0.0.1:%1").arg(siteValue(QStringLiteral("unused_port")));
    runParser(worker.get(), sitePage("clip_mp4"), proxy);
    const QStringList lines = HostSession::jobLines(123);
    EXPECT_TRUE(lines.contains(QStringLiteral("proxy:http://***@127.0.0.1:") + siteValue(QStringLiteral("unused_port"))));
    EXPECT_FALSE(HostSession::logLines().join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
}

TEST(ParserMode, SecondJobReplacesRecordsAtTheSameAddress)
{
    auto worker = makeWorker(124);
    const ParseResult first = runParser(worker.get(), sitePage("two_videos"));
    const ParseResult second = runParser(worker.get(), sitePage("clip_mp4"));
    EXPECT_EQ(first.videos.size(), 2);
    EXPECT_EQ(second.videos.size(), 1);
    EXPECT_EQ(first.listAddress, second.listAddress);
    const ParseResult third = runParser(worker.get(), sitePage("cannot"));
    EXPECT_TRUE(third.videos.isEmpty());
}

TEST(ParserModeConcurrency, EightWorkersAtOnce)
{
    const char *pages[] = {"clip_mp4", "html5", "two_videos", "hls", "dash", "nonascii", "cannot", "clip_mp4"};
    const int expectedVideos[] = {1, 1, 2, 1, 1, 1, 0, 1};
    struct Job {
        std::unique_ptr<Reelsiftlib> worker;
        QMutex mutex;
        int reports = 0;
        QList<ParsedVideo> videos;
    };
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < 8; ++i) {
        auto job = std::make_unique<Job>();
        job->worker = makeWorker(200 + i);
        job->worker->SetUrl(sitePage(pages[i]));
        job->worker->SetCallBackFunc(job.get(), [](void *user, ParserThreadWorkMode, int, void *data) {
            auto *j = static_cast<Job *>(user);
            QMutexLocker locker(&j->mutex);
            ++j->reports;
            j->videos = copyVideos(*static_cast<MediaInfoList *>(data));
        });
        jobs.push_back(std::move(job));
    }
    for (auto &job : jobs)
        job->worker->start();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(pages[i]);
        ASSERT_TRUE(jobs[i]->worker->wait(300000));
        EXPECT_EQ(jobs[i]->reports, 1);
        EXPECT_EQ(jobs[i]->videos.size(), expectedVideos[i]);
        for (const ParsedVideo &video : jobs[i]->videos)
            EXPECT_EQ(video.url, sitePage(pages[i]));
    }
    EXPECT_EQ(jobs[5]->videos.value(0).title, siteValue(QStringLiteral("nonascii_title")));
    EXPECT_EQ(jobs[3]->videos.value(0).title, QStringLiteral("master"));
}
