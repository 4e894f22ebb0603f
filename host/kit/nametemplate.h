#pragma once

#include "renditionchoice.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

// What a download's file name may be made of (--output, and the window's
// file-name template). A value that is
// not known shows as "NA".
struct NameFields {
    QString title;
    QString id;
    QString playlist;
    QString ext;
    QString date; // YYYYMMDD
    int entry = -1;
    int height = 0;
};

// Why `text` cannot be a name template, or an empty text. A template names
// fields in braces, "{title} [{id}]"; it names a file in the download folder,
// never a folder: no "/", no "..".
QString checkNameTemplate(const QString &text);

// The file name without its extension, which always follows, so that a
// template ending in ".{ext}" does not give it twice. Each field is cleaned
// as a title is, and so is the whole name (see safefilename.h).
QString expandNameTemplate(const QString &text, const NameFields &fields);

// The name `text` gives the download of `rendition` (a pair merged unless
// `merge` is false), its height and extension taken from there.
QString renditionName(const QString &text, NameFields fields, const Rendition &rendition, bool merge);

// The fields of each record from the engine's information document: a
// playlist's entries, or the one video. The record's own title wins, as it
// names the file without a template too, without the library's mark of a
// playlist entry: {entry} numbers the entries.
QVector<NameFields> readNameFields(const QJsonObject &document, const QList<VideoRecord> &records);
