/*
 * Fills the engine's download parameter from a chosen rendition and works out beside it which file
 * names the download will use, so that a caller can test them before anything starts.
 */
#include "downloadplan.h"

#include "libraryrules.h"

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
        // Index -1 stands for a lone stream. mergedFile stays empty, which chooseTarget reads as
        // nothing to merge.
        plan.streamFiles << streamFileName(folder, name, -1, p.VideoExt);
        return plan;
    }
    p.AudioUrl = rendition.audio->Url;
    p.AudioExt = rendition.audio->Ext;
    plan.streamFiles << streamFileName(folder, name, 0, p.VideoExt) << streamFileName(folder, name, 1, p.AudioExt);
    plan.mergedFile = folder + name + QLatin1Char('.') + mergedExtension(p.VideoExt, p.AudioExt);
    return plan;
}
