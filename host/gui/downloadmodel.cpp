/*
 * Presents a list of downloads to table views, working out the text, icon and alignment of a cell
 * from the item itself whenever a view asks. An item enters through append(), which makes the
 * model its parent and turns its changed() signal into a refresh of its line, and leaves through
 * remove(), which cuts that tie and schedules its deletion. The position in m_items is the row
 * number, so the list changes only between the begin and end calls that tell the views. Thumbnails
 * alone are kept, by item pointer, until their item is removed.
 */
#include "downloadmodel.h"

#include "downloaditem.h"
#include "humanunits.h"
#include "libraryrules.h"
#include "plaintext.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace {

const QSize kThumbnailSize(48, 36);
// A picture larger than this is not decoded for a line's icon.
constexpr int kLargestSide = 4096;

// The file made, or the one it is to be.
QString fileNameOf(const DownloadItem &item)
{
    const QString file = item.resultFile();
    if (!file.isEmpty())
        return QFileInfo(file).fileName();
    // Nothing is finished yet, so the name is put together from the request. A rendition with a
    // separate audio stream ends up in a merged file, whose extension depends on both streams.
    const Rendition &r = item.request().rendition;
    return QStringLiteral("%1.%2").arg(item.request().name,
                                       r.audio ? mergedExtension(r.video.Ext, r.audio->Ext) : r.video.Ext);
}

QString sizeText(const DownloadItem &item)
{
    const qint64 expected = item.expectedBytes();
    if (item.bytes() <= 0 && expected <= 0)
        return {};
    // With 0 bytes of an expected 500 this still shows both figures. A finished item shows only
    // its own size, since finishing with ffmpeg can leave a file of another size than the streams
    // had.
    if (expected > 0 && item.state() != DownloadItem::State::Done)
        return DownloadItem::tr("%1 of %2").arg(humanBytes(item.bytes()), humanBytes(expected));
    return humanBytes(item.bytes());
}

QString stateLine(const DownloadItem &item)
{
    const QString state = stateText(item.state());
    // Both values go into one arg() call, so a "%1" inside the reason stays as it is instead of
    // being filled in.
    return item.reason().isEmpty() ? state : QStringLiteral("%1: %2").arg(state, item.reason());
}

} // namespace

DownloadModel::DownloadModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int DownloadModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children; answering otherwise would
    // make it look like a tree.
    return parent.isValid() ? 0 : m_items.size();
}

int DownloadModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DownloadModel::data(const QModelIndex &index, int role) const
{
    // value() gives null for a row out of range, the -1 of an invalid index included, so such a
    // request gets an empty answer.
    const DownloadItem *item = m_items.value(index.row());
    if (!item)
        return {};
    const bool downloading = item->state() == DownloadItem::State::Downloading;
    // The search and tooltip roles are answered before the column is looked at, so they hold for
    // the whole line. The line breaks keep a plain search from matching across the end of one text
    // and the start of the next.
    if (role == SearchRole)
        return QStringList{item->request().title, fileNameOf(*item), item->request().address}.join(QLatin1Char('\n'));
    if (role == Qt::ToolTipRole) {
        // Title, file and reason as they are: page text is never markup.
        QStringList lines{item->request().title, item->resultFile().isEmpty() ? item->request().folder + item->request().name
                                                                                : item->resultFile()};
        if (!item->reason().isEmpty())
            lines << item->reason();
        return plainToolTip(lines.join(QLatin1Char('\n')));
    }
    switch (index.column()) {
    case Title:
        if (role == Qt::DisplayRole)
            return fileNameOf(*item);
        if (role == Qt::DecorationRole)
            return thumbnail(*item);
        break;
    case Progress:
        if (role == PercentRole)
            return item->percent();
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1 %").arg(item->percent());
        break;
    case Size:
        if (role == Qt::DisplayRole)
            return sizeText(*item);
        break;
    case Speed:
        if (role == Qt::DisplayRole && downloading && item->bytesPerSecond() > 0)
            return humanSpeed(item->bytesPerSecond());
        break;
    case Left:
        // A negative time means there is no estimate, and the cell stays blank.
        if (role == Qt::DisplayRole && downloading && item->secondsLeft() >= 0)
            return clockTime(item->secondsLeft());
        break;
    case State:
        if (role == Qt::DisplayRole)
            return stateLine(*item);
        break;
    }
    // Reached by the break of each column whose role was not answered above.
    if (role == Qt::TextAlignmentRole && (index.column() == Size || index.column() == Speed || index.column() == Left))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant DownloadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Title:
        return tr("File");
    case Progress:
        return tr("Progress");
    case Size:
        return tr("Size");
    case Speed:
        return tr("Speed");
    case Left:
        return tr("Left");
    case State:
        return tr("State");
    }
    return {};
}

void DownloadModel::append(DownloadItem *item)
{
    // The new row's number is the present count: with three items it is row 3, both first and last
    // of the range.
    beginInsertRows({}, m_items.size(), m_items.size());
    item->setParent(this);
    m_items.append(item);
    endInsertRows();
    connect(item, &DownloadItem::changed, this, [this, item] {
        // The row is looked up at each report, because removing an earlier item shifts the later
        // ones up and a remembered number would go stale.
        const int row = rowOf(item);
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    });
}

void DownloadModel::remove(DownloadItem *item)
{
    const int row = rowOf(item);
    // An item that is not in the list is left alone, not deleted.
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    // The cache is keyed by address, and a later item may be allocated at the same one; a leftover
    // entry would give it this item's picture.
    m_thumbnails.remove(item);
    endRemoveRows();
    item->disconnect(this);
    // Deleted only from the event loop, so a removal set off by one of the item's own signals does
    // not destroy it while it is still emitting.
    item->deleteLater();
}

int DownloadModel::rowOf(const DownloadItem *item) const
{
    return m_items.indexOf(const_cast<DownloadItem *>(item));
}

QIcon DownloadModel::thumbnail(const DownloadItem &item) const
{
    // An empty icon counts as cached too, so a cover that is absent or unreadable is not tried
    // again at every repaint.
    const auto cached = m_thumbnails.constFind(&item);
    if (cached != m_thumbnails.constEnd())
        return *cached;
    QIcon icon;
    if (item.request().cover.isEmpty()) {
        m_thumbnails.insert(&item, icon);
        return icon;
    }
    QImageReader reader(item.request().cover);
    // The size is asked for before anything is decoded, which lets an oversized picture be turned
    // down cheaply. A format that cannot tell its size gives an invalid one and gets no icon. A
    // cover of 1920 by 1080 is scaled to 48 by 27, keeping its shape.
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kLargestSide && size.height() <= kLargestSide) {
        // Decoded straight to the line's size.
        reader.setScaledSize(size.scaled(kThumbnailSize, Qt::KeepAspectRatio));
        const QImage picture = reader.read();
        if (!picture.isNull())
            icon = QIcon(QPixmap::fromImage(picture));
    }
    m_thumbnails.insert(&item, icon);
    return icon;
}
