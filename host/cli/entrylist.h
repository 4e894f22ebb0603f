#pragma once

#include <QString>
#include <QVector>

// One item of --entries: a video number or a range of them, counted from 0.
struct EntryRange {
    int first = 0;
    int last = 0;
};

// "0,2,5-7" as ranges; empty when the text is not such a list.
QVector<EntryRange> readEntryList(const QString &text);

// The videos of a page of `count` that the ranges name, in the page's order
// and each once. A range may run past the last video ("1-99" takes 1 to the
// end); a number or a range's start beyond it is an error, told in `error`.
QVector<int> chosenEntries(const QVector<EntryRange> &ranges, int count, QString *error);
