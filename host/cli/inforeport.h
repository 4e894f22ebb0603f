#pragma once

#include "documentfacts.h"
#include "mediarecords.h"

#include <QByteArray>
#include <QString>

// What 'info' prints: a readable listing, or the records as one JSON
// document with the library's field names in the records' field order, each
// record followed by its subtitles and the version of the engine that found
// it. `facts` are the document's, one a record where it tells of each.
QString infoText(const QList<VideoRecord> &records, const QList<DocumentFacts> &facts);
QByteArray infoJson(const QList<VideoRecord> &records, const QList<DocumentFacts> &facts,
                    const QString &engineVersion);

// "audio+video", "video only", "audio only"
QString kindName(FormatKind kind);
