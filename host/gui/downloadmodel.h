#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

class DownloadItem;

// The window's downloads as a table, one line a download: thumbnail and
// file name, progress, size, speed, time left, state. Holds the items, whose
// parent it is; their reports refresh their line.
class DownloadModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Title, Progress, Size, Speed, Left, State, ColumnCount };
    // The percent of the Progress column, for its delegate.
    static constexpr int PercentRole = Qt::UserRole;
    // The text a search matches: title, file name and address.
    static constexpr int SearchRole = Qt::UserRole + 1;

    explicit DownloadModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(DownloadItem *item);
    // Takes the item out and deletes it later.
    void remove(DownloadItem *item);
    DownloadItem *item(int row) const { return m_items.value(row); }
    int rowOf(const DownloadItem *item) const;
    const QList<DownloadItem *> &items() const { return m_items; }

private:
    QIcon thumbnail(const DownloadItem &item) const;

    QList<DownloadItem *> m_items;
    mutable QHash<const DownloadItem *, QIcon> m_thumbnails; // read once, when first shown
};
