/*
 * Fills a table with one row for each format of a record, and turns selected rows back into a
 * rendition. showRenditions() asks chooseRendition() for a default, marks its rows and has
 * selectRendition() select them; selectedRendition() goes the other way. Position alone ties table
 * and record: row n is record.formats.at(n). Calls that share a table therefore need the same
 * record, with the rows left in its order.
 */
#include "renditiontable.h"

#include "humanunits.h"
#include "plaintext.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QString kindText(FormatKind kind)
{
    switch (kind) {
    case AudioAndVideo:
        return QObject::tr("video and audio");
    case VideoOnly:
        return QObject::tr("video only");
    case AudioOnly:
        return QObject::tr("audio only");
    }
    return {};
}

// What the rendition is, for a person: its frame's height, audio, or that
// the page does not say.
QString qualityText(const MediaFormat &f)
{
    if (f.Kind == AudioOnly)
        return QObject::tr("audio");
    if (f.Height > 0)
        return QStringLiteral("%1p").arg(f.Height);
    return QObject::tr("not given");
}

QString frameText(const MediaFormat &f)
{
    // Both sides are needed: 1920 and 1080 give "1920 × 1080", while a height of 1080 without a
    // width leaves this cell empty, though the quality still reads 1080p.
    if (f.Kind == AudioOnly || f.Height <= 0 || f.Width <= 0)
        return {};
    return QStringLiteral("%1 \u00d7 %2").arg(f.Width).arg(f.Height);
}

bool isChosen(const Rendition &chosen, const MediaFormat &format)
{
    // A Rendition holds copies of the formats, so they are matched by Url. A pair matches on its
    // video or its audio.
    return chosen.video.Url == format.Url || (chosen.audio && chosen.audio->Url == format.Url);
}

} // namespace

void showRenditions(QTableWidget *table, const VideoRecord &record)
{
    // clear() takes the header texts along with the items, so the headers are set again on each
    // call.
    table->clear();
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QObject::tr("Quality"), QObject::tr("Container"), QObject::tr("Kind"),
                                      QObject::tr("Size"), QObject::tr("Frame")});
    table->setRowCount(record.formats.size());
    QString error;
    // Without a choice no row is marked or selected; the error text is not shown here.
    const std::optional<Rendition> chosen = chooseRendition(record, -1, &error);
    table->clearSelection();
    for (int row = 0; row < record.formats.size(); ++row) {
        const MediaFormat &f = record.formats.at(row);
        const bool marked = chosen && isChosen(*chosen, f);
        const QString quality = qualityText(f);
        const QStringList cells{marked ? QStringLiteral("\u2713 %1").arg(quality) : quality, f.Ext, kindText(f.Kind),
                                f.FileSize > 0 ? humanBytes(f.FileSize) : QObject::tr("not given"), frameText(f)};
        for (int column = 0; column < cells.size(); ++column) {
            auto *cell = new QTableWidgetItem(cells.at(column));
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The engine's own name of the rendition, as text only.
            cell->setToolTip(plainToolTip(f.Label));
            if (marked) {
                QFont font = cell->font();
                font.setBold(true);
                cell->setFont(font);
            }
            table->setItem(row, column, cell);
        }
    }
    if (chosen)
        selectRendition(table, record, *chosen);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void selectRendition(QTableWidget *table, const VideoRecord &record, const Rendition &rendition)
{
    table->clearSelection();
    for (int row = 0; row < record.formats.size() && row < table->rowCount(); ++row) {
        // Select adds to the selection, so a pair's second row joins the first, and Rows widens
        // column 0 to the whole row.
        if (isChosen(rendition, record.formats.at(row)))
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

std::optional<Rendition> selectedRendition(const QTableWidget *table, const VideoRecord &record)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows << index.row();
    // The selection comes in no promised order. Sorted, 4 and 1 become 1 and 4, so checking the
    // last row against the record covers both.
    std::sort(rows.begin(), rows.end());
    // A single row of any kind will do; an audio-only one also goes into `video`.
    if (rows.size() == 1 && rows.first() < record.formats.size())
        return Rendition{record.formats.at(rows.first()), std::nullopt};
    if (rows.size() != 2 || rows.last() >= record.formats.size())
        return std::nullopt;
    const MediaFormat &a = record.formats.at(rows.first());
    const MediaFormat &b = record.formats.at(rows.last());
    if (a.Kind == VideoOnly && b.Kind == AudioOnly)
        return Rendition{a, b};
    if (a.Kind == AudioOnly && b.Kind == VideoOnly)
        return Rendition{b, a};
    return std::nullopt;
}
