#include "jsonreading.h"
#include "worker/parserthread.h"

#include <QJsonDocument>

bool ParserThread::ParseData(const char *document)
{
    ClearMediaInfoList();

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray(document), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return false;

    const QJsonObject top = json.object();
    auto addRecord = [this](const QJsonObject &video, const QString &title) {
        auto record = std::make_unique<MediaInfo>();
        record->Title = title;
        record->Duration = readWholeNumber(video, QStringLiteral("duration"));
        record->Url = m_url;
        record->ThumbnailPath = Doloadthumbnails(readText(video, QStringLiteral("thumbnail")), title);
        ParseFormats(video, record.get());
        m_mediaInfoList->append(record.release());
    };

    // Only the presence of "_type" makes a playlist, whatever its value.
    if (top.contains(QLatin1String("_type"))) {
        const QJsonArray entries = readArray(top, QStringLiteral("entries"));
        for (int n = 0; n < entries.size(); ++n) {
            const QJsonObject entry = entries.at(n).toObject();
            addRecord(entry, QStringLiteral("PT(%1)").arg(n) + readText(entry, QStringLiteral("title")));
        }
    } else {
        addRecord(top, readText(top, QStringLiteral("title")));
    }
    return !m_mediaInfoList->isEmpty();
}
