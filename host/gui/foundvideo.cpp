/*
 * Joins a finished find's records, document facts and name fields by index into one list of
 * videos.
 */
#include "foundvideo.h"

#include "parserjob.h"

#include <QJsonDocument>

QList<FoundVideo> foundVideos(const ParserJob &job)
{
    const QList<VideoRecord> &records = job.records();
    const QJsonObject document = QJsonDocument::fromJson(job.infoDocument()).object();
    const QList<DocumentFacts> facts = readDocumentFacts(document);
    const QVector<NameFields> names = readNameFields(document, records);
    QList<FoundVideo> videos;
    // Where a list is shorter than the records, value() gives a default one.
    for (int n = 0; n < records.size(); ++n)
        videos.append({records.at(n), facts.value(n), names.value(n)});
    return videos;
}
