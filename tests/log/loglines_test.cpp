// What the library's log shows of the addresses and headers of real jobs:
// the engine gets the real values, the log none of the secrets.

#include "hostsession.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The site's address with a user name and password in front of the host.
QString withUser(const QString &address, const QString &user)
{
    QString text = address;
    return text.insert(text.indexOf(QLatin1String("://")) + 3, user + QLatin1Char('@'));
}

void expectNoneIn(const QString &text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << " is in\n" << text.toStdString();
}

} // namespace

TEST(LogLines, ParserJobShowsThePageAddressWithoutItsSecrets)
{
    const QString page = withUser(sitePage("html5"), QStringLiteral("viewer:PagePassword1"))
                         + QStringLiteral("?v=7&token=PageToken2&Signature=PageSignature3");
    auto worker = makeWorker(701);
    const ParseResult result = runParser(worker.get(), page);
    ASSERT_EQ(result.videos.size(), 1) << "the real address reached the engine";

    const QStringList lines = HostSession::jobLines(701);
    EXPECT_TRUE(lines.contains(QStringLiteral("url:") + withUser(sitePage("html5"), QStringLiteral("***"))
                               + QStringLiteral("?v=7&token=***&Signature=*** ")))
        << lines.join(QLatin1Char('\n')).toStdString();
    expectNoneIn(HostSession::logLines().join(QLatin1Char('\n')),
                 {QStringLiteral("PagePassword1"), QStringLiteral("PageToken2"), QStringLiteral("PageSignature3")});
}

TEST(LogLines, DownloadJobShowsStreamsAndHeadersWithoutTheirSecrets)
{
    QTemporaryDir destination;
    ASSERT_TRUE(destination.isValid());
    DownloadParameter parameter;
    parameter.VideoUrl = sitePage("clip_mp4") + QStringLiteral("?signature=StreamSignature4&n=1");
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = destination.path() + QLatin1Char('/');
    parameter.FileName = QStringLiteral("Clip");
    parameter.HttpHeadersMap = {
        {QStringLiteral("Referer"), sitePage("html5") + QStringLiteral("?token=RefererToken5")},
        {QStringLiteral("Set-Cookie"), QStringLiteral("id=SetCookie6")},
        {QStringLiteral("X-Api-Key"), QStringLiteral("ApiKey7")},
        {QStringLiteral("X-Upload-Token"), QStringLiteral("UploadToken8")},
        {QStringLiteral("X-Reelsift-Test"), QStringLiteral("shown")},
    };
    auto worker = makeWorker(702);
    ASSERT_EQ(runDownload(worker.get(), parameter).final.Status, DownloadSuccess);
    const QByteArray access = readWholeFile(siteValue(QStringLiteral("access_log")));
    EXPECT_TRUE(access.contains("?signature=StreamSignature4&n=1")) << "the real address reached the server";

    const QStringList lines = HostSession::jobLines(702, "DownloadMode");
    const QString header = QStringLiteral("HttpHeadersMap:*********Key:%1*********Value:%2");
    for (const QString &expected :
         {QStringLiteral("VideoUrl:") + sitePage("clip_mp4") + QStringLiteral("?signature=***&n=1"),
          header.arg(QStringLiteral("Referer"), sitePage("html5") + QStringLiteral("?token=***")),
          header.arg(QStringLiteral("Set-Cookie"), QStringLiteral("***")),
          header.arg(QStringLiteral("X-Api-Key"), QStringLiteral("***")),
          header.arg(QStringLiteral("X-Upload-Token"), QStringLiteral("***")),
          header.arg(QStringLiteral("X-Reelsift-Test"), QStringLiteral("shown"))}) {
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " not in\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
    }
    expectNoneIn(HostSession::logLines().join(QLatin1Char('\n')),
                 {QStringLiteral("StreamSignature4"), QStringLiteral("RefererToken5"), QStringLiteral("SetCookie6"),
                  QStringLiteral("ApiKey7"), QStringLiteral("UploadToken8")});
}
