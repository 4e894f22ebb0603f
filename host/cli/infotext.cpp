/*
 * Builds the readable listing, one block of text for each record. recordText writes the heading
 * lines and the table of formats, and pairText then ties the starred rows to their numbers or adds
 * rows for members the list lacks. Texts of a format pass through printableText before table
 * measures them, so the columns fit what is really printed.
 */
#include "inforeport.h"

#include "humanunits.h"
#include "renditionchoice.h"
#include "terminaltext.h"

#include <QStringList>

namespace {

QString frame(const MediaFormat &format)
{
    // Only two zeros give a dash; a height of 720 with no width gives "720 x 0".
    if (format.Height == 0 && format.Width == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 x %2").arg(format.Height).arg(format.Width);
}

QString table(const QList<QStringList> &rows, const QString &indent)
{
    QVector<int> widths;
    for (const QStringList &row : rows) {
        // Rows may differ in length; a column first met in a longer row starts at width 0.
        widths.resize(qMax(widths.size(), row.size()));
        for (int column = 0; column < row.size(); ++column)
            widths[column] = qMax(widths[column], row.at(column).size());
    }
    QString text;
    for (const QStringList &row : rows) {
        QString line = indent;
        // The two extra places separate the columns: a widest cell of 5 characters makes a column
        // of 7.
        for (int column = 0; column < row.size(); ++column)
            line += row.at(column).leftJustified(widths[column] + 2);
        // Removes the padding after the last filled cell.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

QStringList formatRow(const QString &mark, const QString &number, const MediaFormat &format)
{
    // The order must match the heading row in recordText.
    return {mark, number, printableText(format.Label), printableText(format.Ext), kindName(format.Kind),
            humanSize(format.FileSize), frame(format)};
}

// Where each member of the chosen pair is in the list, or its own row below it.
QString pairText(const VideoRecord &record, const RenditionPair &pair)
{
    QStringList parts;
    QList<QStringList> unlisted;
    for (const auto &[role, member] : {std::pair{"video", &pair.video}, std::pair{"audio", &pair.audio}}) {
        if (!*member)
            continue;
        // Members are found by address. With the video at 3 and the audio not listed, the line
        // reads "video #3 + audio", and a starred row for the audio follows.
        const int index = indexOfUrl(record.formats, (*member)->Url);
        if (index >= 0) {
            parts << QStringLiteral("%1 #%2").arg(QLatin1String(role)).arg(index);
        } else {
            parts << QLatin1String(role);
            unlisted << formatRow(QStringLiteral("*"), QLatin1String(role), **member);
        }
    }
    if (parts.isEmpty())
        return {};
    const QString summary = QStringLiteral("    * chosen pair: %1\n").arg(parts.join(QLatin1String(" + ")));
    // With nothing unlisted the table is empty and the summary line stands alone.
    return summary + table(unlisted, QStringLiteral("    "));
}

QString subtitlesText(const QList<SubtitleTrack> &subtitles)
{
    QStringList languages;
    for (const SubtitleTrack &track : subtitles)
        languages << printableText(track.language);
    return languages.isEmpty() ? QStringLiteral("none") : languages.join(QLatin1String(", "));
}

QString recordText(int number, const VideoRecord &record, const DocumentFacts &facts)
{
    QString text = QStringLiteral("[%1] %2\n").arg(number).arg(printableText(record.title));
    text += QStringLiteral("    Duration:  %1\n")
                .arg(record.duration > 0 ? clockTime(record.duration) : QStringLiteral("unknown"));
    text += QStringLiteral("    Thumbnail: %1\n")
                .arg(record.thumbnailPath.isEmpty() ? QStringLiteral("none") : printableText(record.thumbnailPath));
    text += QStringLiteral("    Subtitles: %1\n").arg(subtitlesText(facts.subtitles));

    // Only the first requested pair is marked. The pointer leads into the record, so it must not
    // outlive it.
    const RenditionPair *pair = record.requestedFormats.isEmpty() ? nullptr : &record.requestedFormats.constFirst();
    QList<QStringList> rows{{QStringLiteral(" "), QStringLiteral("#"), QStringLiteral("Label"), QStringLiteral("Ext"),
                             QStringLiteral("Kind"), QStringLiteral("Size"), QStringLiteral("Height x Width")}};
    for (int n = 0; n < record.formats.size(); ++n) {
        const MediaFormat &format = record.formats.at(n);
        const bool chosen = pair && isPairMember(*pair, format);
        rows << formatRow(chosen ? QStringLiteral("*") : QStringLiteral(" "), QString::number(n), format);
    }
    text += table(rows, QStringLiteral("  "));
    if (pair)
        text += pairText(record, *pair);
    return text;
}

} // namespace

QString kindName(FormatKind kind)
{
    // There is no default branch; a value outside the three also ends up as "audio+video".
    switch (kind) {
    case VideoOnly:
        return QStringLiteral("video only");
    case AudioOnly:
        return QStringLiteral("audio only");
    case AudioAndVideo:
        break;
    }
    return QStringLiteral("audio+video");
}

QString infoText(const QList<VideoRecord> &records, const QList<DocumentFacts> &facts)
{
    QStringList parts;
    // The number shown counts from 0, as --entries does.
    for (int n = 0; n < records.size(); ++n)
        parts << recordText(n, records.at(n), n < facts.size() ? facts.at(n) : DocumentFacts());
    // Each block already ends its last line, so the joining newline leaves a blank line between
    // records.
    return parts.join(QLatin1Char('\n'));
}
