/*
 * Checks file-name templates and turns them into names. One scanner, walk(), serves both uses:
 * checkNameTemplate() runs it with callbacks that do nothing and looks at the answer, while
 * expandNameTemplate() collects the pieces into a name. readNameFields() fills in what the
 * information document tells of each record, and renditionName() adds height and extension once a
 * rendition is chosen. A template has to pass the check before it is expanded, as expansion does
 * not report errors.
 */
#include "nametemplate.h"

#include "libraryrules.h"
#include "safefilename.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

const QStringList &fieldNames()
{
    static const QStringList names{QStringLiteral("title"), QStringLiteral("id"),  QStringLiteral("entry"),
                                   QStringLiteral("playlist"), QStringLiteral("height"), QStringLiteral("ext"),
                                   QStringLiteral("date")};
    return names;
}

QString known(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("NA") : value;
}

// The date is the fall-through answer, so a name added to fieldNames() needs its own branch here
// or it would expand to the date.
QString fieldValue(const QString &name, const NameFields &f)
{
    if (name == QLatin1String("title"))
        return known(f.title);
    if (name == QLatin1String("id"))
        return known(f.id);
    // 0 is a real entry number, the first one; a negative number means not known. For the height,
    // 0 already means not known.
    if (name == QLatin1String("entry"))
        return f.entry < 0 ? known({}) : QString::number(f.entry);
    if (name == QLatin1String("playlist"))
        return known(f.playlist);
    if (name == QLatin1String("height"))
        return f.height <= 0 ? known({}) : QString::number(f.height);
    if (name == QLatin1String("ext"))
        return known(f.ext);
    return known(f.date);
}

// Calls `literal(text)` and `field(name)` in the template's order; false at
// a brace that does not enclose a field's name.
template<typename Literal, typename Field>
bool walk(const QString &text, Literal literal, Field field)
{
    // "{title} [{id}]" gives literal "", field "title", literal " [", field "id" and literal "]".
    // The literal before a field may be empty.
    int at = 0;
    while (at < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), at);
        const int close = text.indexOf(QLatin1Char('}'), at);
        if (open < 0) {
            if (close >= 0)
                return false;
            literal(text.mid(at));
            return true;
        }
        const int end = text.indexOf(QLatin1Char('}'), open);
        // Refuses a "}" ahead of the next "{", a brace left open, and an unknown name. "{{title}"
        // fails too, since the text between the first "{" and the "}" is "{title".
        if (close < open || end < 0 || !fieldNames().contains(text.mid(open + 1, end - open - 1)))
            return false;
        literal(text.mid(at, open - at));
        field(text.mid(open + 1, end - open - 1));
        at = end + 1;
    }
    return true;
}

} // namespace

QString checkNameTemplate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("needs a name template like \"{title} [{id}]\"");
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1String("..")))
        return QStringLiteral("names a file in the download folder: no '/' and no '..', got '%1'").arg(text);
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("needs a template without control characters");
    }
    if (!walk(text, [](const QString &) {}, [](const QString &) {}))
        return QStringLiteral("knows the fields {%1} only, got '%2'")
            .arg(fieldNames().join(QLatin1String("}, {")), text);
    return {};
}

QString expandNameTemplate(const QString &text, const NameFields &fields)
{
    const QString extSuffix = QStringLiteral(".{ext}");
    // "{title}.{ext}" is cut to "{title}". The size test keeps a template that is nothing but
    // ".{ext}" whole, as cutting it would leave an empty stem.
    const QString stem = text.endsWith(extSuffix) && text.size() > extSuffix.size() ? text.chopped(extSuffix.size())
                                                                                     : text;
    QString name;
    // Fields are cleaned one by one before they are joined, so a "/" in a title becomes "_". The
    // answer of walk() is dropped: a template that fails the check would give a name cut short.
    walk(stem, [&name](const QString &literal) { name += literal; },
         [&name, &fields](const QString &field) { name += safeFileName(fieldValue(field, fields)); });
    return safeFileName(name);
}

QString renditionName(const QString &text, NameFields fields, const Rendition &rendition, bool merge)
{
    // `fields` is a copy, so one record's fields can serve several renditions. Without merging,
    // the name takes the video stream's own extension even when there is audio.
    fields.height = rendition.video.Height;
    fields.ext = rendition.audio && merge ? mergedExtension(rendition.video.Ext, rendition.audio->Ext)
                                          : rendition.video.Ext;
    return expandNameTemplate(text, fields);
}

namespace {

NameFields fieldsOf(const QJsonObject &video, const QString &playlist, int entry)
{
    NameFields fields;
    const QJsonValue id = video.value(QLatin1String("id"));
    // toString() gives an empty string for a JSON number, so numeric ids are formatted here. 'f'
    // with no decimals keeps all digits: 1234567890, not 1.23457e+09.
    fields.id = id.isDouble() ? QString::number(id.toDouble(), 'f', 0) : id.toString();
    fields.date = video.value(QLatin1String("upload_date")).toString();
    fields.playlist = playlist;
    fields.entry = entry;
    return fields;
}

} // namespace

QVector<NameFields> readNameFields(const QJsonObject &top, const QList<VideoRecord> &records)
{
    const QJsonArray entries = top.value(QLatin1String("entries")).toArray();
    // Either sign is enough: the type says playlist, or there are entries.
    const bool playlist = top.value(QLatin1String("_type")).toString() == QLatin1String("playlist")
                          || !entries.isEmpty();
    const QString playlistTitle = playlist ? top.value(QLatin1String("title")).toString() : QString();
    QVector<NameFields> fields;
    for (int i = 0; i < records.size(); ++i) {
        // Records and entries are matched by position. A record past the last entry gets an empty
        // object, so its id and date show as "NA"; without a playlist the top object describes the
        // video itself.
        const QJsonObject video = !playlist ? top : i < entries.size() ? entries.at(i).toObject() : QJsonObject();
        NameFields f = fieldsOf(video, playlistTitle, i);
        f.title = titleWithoutEntryPrefix(records.at(i).title);
        fields << f;
    }
    return fields;
}
