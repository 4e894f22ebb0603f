#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What the engine's information document (ParserJob::infoDocument()) tells
// of each video beyond the records. All of it is the page's word: hostile.

struct SubtitleTrack {
    QString language;
    QString url;
    QString ext;
    QString name;
};

struct DocumentFacts {
    QString title;
    QString uploader;
    QString thumbnailUrl;
    QList<SubtitleTrack> subtitles; // one a language, by its name
};

// One a video, in the records' order: the entries of a playlist's document,
// else the one video. Empty for a document that is not one.
QList<DocumentFacts> readDocumentFacts(const QJsonObject &document);
QList<DocumentFacts> readDocumentFacts(const QByteArray &document);

// What a user typed for subtitles: "all", or languages such as "en,de"
// (letters, digits, '-' and '_'). False for anything else.
bool readSubtitleChoice(const QString &text, QStringList *languages);

// The tracks of `available` that `languages` ask for ("all": every one);
// the languages asked for that are not there go to `missing`.
QList<SubtitleTrack> chooseSubtitles(const QList<SubtitleTrack> &available, const QStringList &languages,
                                     QStringList *missing);

// NAME.LANG.EXT in `folder` (a folder text ending in "/"): the language and
// extension cleaned so that the name stays a file of that folder.
QString subtitleFileName(const QString &folder, const QString &name, const SubtitleTrack &track);
