/*
 * Turns the text of --entries into ranges, then the ranges into the video numbers of one page. The
 * first bad item voids the whole list, and no number is chosen until every range has been checked
 * against the page.
 */
#include "entrylist.h"

#include <QStringList>

#include <algorithm>

namespace {

bool readNumber(const QString &text, int *number)
{
    // toInt accepts a leading plus sign, so that is refused separately.
    bool ok = false;
    *number = text.trimmed().toInt(&ok);
    return ok && *number >= 0 && !text.trimmed().startsWith(QLatin1Char('+'));
}

} // namespace

QVector<EntryRange> readEntryList(const QString &text)
{
    QVector<EntryRange> ranges;
    for (const QString &item : text.split(QLatin1Char(','))) {
        // "5" has one end and "5-7" two; "-5" has an empty first end, which readNumber refuses.
        const QStringList ends = item.split(QLatin1Char('-'));
        EntryRange range;
        if (ends.size() > 2 || !readNumber(ends.first(), &range.first))
            return {};
        range.last = range.first;
        if (ends.size() == 2 && (!readNumber(ends.last(), &range.last) || range.last < range.first))
            return {};
        ranges << range;
    }
    return ranges;
}

QVector<int> chosenEntries(const QVector<EntryRange> &ranges, int count, QString *error)
{
    error->clear();
    for (const EntryRange &range : ranges) {
        if (range.first >= count) {
            *error = QStringLiteral("there is no video %1 (the page has %2)").arg(range.first).arg(count);
            return {};
        }
    }
    QVector<int> chosen;
    // Walking the page instead of the ranges drops duplicates: "5-7,6" gives 5, 6, 7.
    for (int entry = 0; entry < count; ++entry) {
        if (std::any_of(ranges.cbegin(), ranges.cend(),
                        [entry](const EntryRange &r) { return entry >= r.first && entry <= r.last; }))
            chosen << entry;
    }
    return chosen;
}
