/*
 * Fills the library's download parameters and works out the file names that go with them. A
 * rendition without audio gives one stream file and leaves mergedFile unset; one with audio gives
 * two stream files and a merged one.
 */
#include "downloadplan.h"

DownloadPlan planDownload(const Rendition &rendition, const QString &folder, const QString &name,
                          const QString &proxy, const QString &ffmpeg)
{
    DownloadPlan plan;
    DownloadParameter &p = plan.parameter;
    p.VideoUrl = rendition.video.Url;
    p.VideoExt = rendition.video.Ext;
    p.DestPath = folder;
    p.FFmpegPath = ffmpeg;
    p.Proxy = proxy;
    p.FileName = name;
    p.HttpHeadersMap = rendition.video.HttpHeadersMap;

    if (!rendition.audio) {
        // The folder is joined as it is, so it must end in "/".
        plan.streamFiles << folder + name + QLatin1Char('.') + p.VideoExt;
        return plan;
    }
    p.AudioUrl = rendition.audio->Url;
    p.AudioExt = rendition.audio->Ext;
    // The name "clip" with mp4 and m4a gives clip0.mp4 and clip1.m4a here, and clip.mp4 as the
    // merged file.
    plan.streamFiles << folder + name + QStringLiteral("0.") + p.VideoExt
                     << folder + name + QStringLiteral("1.") + p.AudioExt;
    plan.mergedFile = folder + name + QLatin1Char('.') + mergedExtension(p.VideoExt, p.AudioExt);
    return plan;
}

QString mergedExtension(const QString &videoExt, const QString &audioExt)
{
    static const QStringList mp4Family{QStringLiteral("mp3"), QStringLiteral("mp4"),  QStringLiteral("m4a"),
                                       QStringLiteral("m4p"), QStringLiteral("m4b"),  QStringLiteral("m4r"),
                                       QStringLiteral("m4v"), QStringLiteral("ismv"), QStringLiteral("isma")};
    // The comparison is case-sensitive, so "MP4" ends up as mkv, as does a mix such as mp4 with
    // webm.
    if (mp4Family.contains(videoExt) && mp4Family.contains(audioExt))
        return videoExt;
    if (videoExt == QLatin1String("webm") && audioExt == QLatin1String("webm"))
        return videoExt;
    return QStringLiteral("mkv");
}
