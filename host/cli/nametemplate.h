#pragma once

#include <QString>

// What a download's file name may be made of (--output). A value that is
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
