#pragma once

#include <QStyledItemDelegate>

// Draws the video list's items in one fixed shape: the thumbnail's box, kept
// free while its picture is still being read, and two lines of text (title,
// duration) elided in the middle. Every item having the same size, a list of
// thousands lays out at once, and a thumbnail arriving changes no row.
class VideoItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
