#include "documentreader.h"

#include "formatlist.h"
#include "jsonreading.h"
#include "thumbnailfetcher.h"

#include <QJsonDocument>

namespace {

std::unique_ptr<MediaInfo> readVideo(const QJsonObject &video, const QString &title, const QString &pageUrl,
                                     ThumbnailFetcher &thumbnails)
{
    auto record = std::make_unique<MediaInfo>();
    record->Title = title;
    record->Duration = readWholeNumber(video, QStringLiteral("duration"));
    record->Url = pageUrl;
    record->ThumbnailPath = thumbnails.fetch(readText(video, QStringLiteral("thumbnail")), title);
    readFormats(video, record.get());
    return record;
}

} // namespace

std::vector<std::unique_ptr<MediaInfo>> readDocument(const QByteArray &document, const QString &pageUrl,
                                                     ThumbnailFetcher &thumbnails)
{
    std::vector<std::unique_ptr<MediaInfo>> records;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return records;

    const QJsonObject top = json.object();
    // Only the presence of "_type" makes a playlist, whatever its value.
    if (top.contains(QLatin1String("_type"))) {
        const QJsonArray entries = readArray(top, QStringLiteral("entries"));
        for (int n = 0; n < entries.size(); ++n) {
            const QJsonObject entry = entries.at(n).toObject();
            const QString title = QStringLiteral("PT(%1)").arg(n) + readText(entry, QStringLiteral("title"));
            records.push_back(readVideo(entry, title, pageUrl, thumbnails));
        }
    } else {
        records.push_back(readVideo(top, readText(top, QStringLiteral("title")), pageUrl, thumbnails));
    }
    return records;
}
