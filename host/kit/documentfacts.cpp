/*
 * Takes titles, uploaders, thumbnails and subtitle tracks from a JSON document on one video or a
 * list of them, and works out which subtitles to save and under what name. readDocumentFacts()
 * gives each video at most one track a language, chosen by bestTrack(). readSubtitleChoice()
 * checks the user's text, chooseSubtitles() matches the resulting languages against a video's
 * tracks, and subtitleFileName() names the file. Track addresses are filtered on reading,
 * languages and extensions only when a name is built.
 */
#include "documentfacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Subtitle formats by preference, when a language offers more than one.
const QStringList &preferredExtensions()
{
    // The order is the ranking: preference() returns the position in this list.
    static const QStringList extensions{QStringLiteral("vtt"), QStringLiteral("srt"), QStringLiteral("ass"),
                                        QStringLiteral("ssa")};
    return extensions;
}

bool isWebAddress(const QString &text)
{
    // Strict parsing refuses an address with, say, a bare space, which the default mode would
    // repair. QUrl gives the scheme in lower case, so "HTTPS" passes too.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// Only what a file name may hold, and not much of it.
QString cleanWord(const QString &text, int length, const QRegularExpression &allowed)
{
    QString word;
    // The text is cut before it is filtered, so dropped characters count towards `length`. "../en"
    // comes out as "en".
    for (const QChar c : text.left(length)) {
        if (allowed.match(QString(c)).hasMatch())
            word += c;
    }
    return word;
}

QString extensionOf(const QJsonObject &sub)
{
    QString ext = sub.value(QStringLiteral("ext")).toString();
    // Falls back on what follows the last dot of the address's file name. The query is no part of
    // that: "en.vtt?x=1" gives "vtt". A name without a dot is returned whole.
    if (ext.isEmpty())
        ext = QUrl(sub.value(QStringLiteral("url")).toString()).fileName().section(QLatin1Char('.'), -1);
    return ext.toLower();
}

int preference(const QString &ext)
{
    // Lower is better: "vtt" is 0, "ssa" 3 and an unknown format 4, so an unknown one is used only
    // when the language has nothing better.
    const int index = preferredExtensions().indexOf(ext);
    return index < 0 ? preferredExtensions().size() : index;
}

// The language's preferred track with a web address; none when it has none.
bool bestTrack(const QString &language, const QJsonArray &subs, SubtitleTrack *track)
{
    bool found = false;
    for (const QJsonValue &value : subs) {
        const QJsonObject sub = value.toObject();
        const QString url = sub.value(QStringLiteral("url")).toString();
        if (!isWebAddress(url))
            continue;
        const QString ext = extensionOf(sub);
        // On equal rank the earlier track stays. Offered "ttml", "srt" and "vtt" in that order,
        // ranks 4, 1 and 0, each replaces the one before.
        if (found && preference(ext) >= preference(track->ext))
            continue;
        *track = {language, url, ext, sub.value(QStringLiteral("name")).toString()};
        found = true;
    }
    return found;
}

QList<SubtitleTrack> readSubtitles(const QJsonObject &video)
{
    QList<SubtitleTrack> tracks;
    const QJsonObject subtitles = video.value(QStringLiteral("subtitles")).toObject();
    for (auto it = subtitles.constBegin(); it != subtitles.constEnd(); ++it) {
        SubtitleTrack track;
        // A language without a usable address is left out, so chooseSubtitles() reports it as
        // missing when it is asked for.
        if (bestTrack(it.key(), it.value().toArray(), &track))
            tracks << track;
    }
    return tracks;
}

DocumentFacts readVideo(const QJsonObject &video)
{
    DocumentFacts facts;
    facts.title = video.value(QStringLiteral("title")).toString();
    facts.uploader = video.value(QStringLiteral("uploader")).toString();
    if (facts.uploader.isEmpty())
        facts.uploader = video.value(QStringLiteral("artist")).toString();
    facts.thumbnailUrl = video.value(QStringLiteral("thumbnail")).toString();
    facts.subtitles = readSubtitles(video);
    return facts;
}

} // namespace

QList<DocumentFacts> readDocumentFacts(const QByteArray &document)
{
    // Bytes that are not JSON, or whose top is not an object, give an empty object here and so an
    // empty list.
    return readDocumentFacts(QJsonDocument::fromJson(document).object());
}

QList<DocumentFacts> readDocumentFacts(const QJsonObject &top)
{
    if (top.isEmpty())
        return {};
    const QJsonValue entries = top.value(QStringLiteral("entries"));
    // An "entries" array, even an empty one, makes the document a list; without it the top object
    // is itself the video.
    if (!entries.isArray())
        return {readVideo(top)};
    QList<DocumentFacts> videos;
    // An entry that is not an object still adds facts with empty texts, so positions in the result
    // match those in the document.
    for (const QJsonValue &entry : entries.toArray())
        videos << readVideo(entry.toObject());
    return videos;
}

bool readSubtitleChoice(const QString &text, QStringList *languages)
{
    // Means every language only when it is the whole text; in "all,en" it is read as a language
    // code.
    if (text == QLatin1String("all")) {
        *languages = QStringList{text};
        return true;
    }
    static const QRegularExpression language(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    // Empty parts are kept and then fail the pattern, so "en,,de" and an empty text are refused.
    // `languages` is left untouched on refusal.
    const QStringList words = text.split(QLatin1Char(','));
    for (const QString &word : words) {
        if (!language.match(word).hasMatch())
            return false;
    }
    *languages = words;
    languages->removeDuplicates();
    return true;
}

QList<SubtitleTrack> chooseSubtitles(const QList<SubtitleTrack> &available, const QStringList &languages,
                                     QStringList *missing)
{
    if (languages == QStringList{QStringLiteral("all")})
        return available;
    QList<SubtitleTrack> chosen;
    // The result follows the order asked for, not the document's. The match is exact: "en" does
    // not find "en-US". Languages not found are added to what `missing` already holds.
    for (const QString &language : languages) {
        const auto it = std::find_if(available.cbegin(), available.cend(),
                                     [&language](const SubtitleTrack &t) { return t.language == language; });
        if (it == available.cend())
            *missing << language;
        else
            chosen << *it;
    }
    return chosen;
}

QString subtitleFileName(const QString &folder, const QString &name, const SubtitleTrack &track)
{
    static const QRegularExpression languageCharacter(QStringLiteral("^[A-Za-z0-9_-]$"));
    static const QRegularExpression extCharacter(QStringLiteral("^[a-z0-9]$"));
    // The language and extension come from the document, so slashes and dots are dropped before
    // they enter a path: "en/../x" becomes "enx". `folder` must end in "/", and it and `name` are
    // used as given. A track "pt-BR" in "vtt" for "clip" ends in "clip.pt-BR.vtt".
    QString language = cleanWord(track.language, 32, languageCharacter);
    // "und" is the standard language code for undetermined.
    if (language.isEmpty())
        language = QStringLiteral("und");
    QString ext = cleanWord(track.ext, 8, extCharacter);
    if (ext.isEmpty())
        ext = QStringLiteral("vtt");
    return folder + name + QLatin1Char('.') + language + QLatin1Char('.') + ext;
}
