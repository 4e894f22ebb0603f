#pragma once

#include "mediarecords.h"

#include <QByteArray>
#include <QString>

// What 'info' prints: a readable listing, or the records as one JSON
// document with the library's field names in the records' field order, each
// record followed by the version of the engine that found it.
QString infoText(const QList<VideoRecord> &records);
QByteArray infoJson(const QList<VideoRecord> &records, const QString &engineVersion);

// "audio+video", "video only", "audio only"
QString kindName(FormatKind kind);
