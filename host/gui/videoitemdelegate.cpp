#include "videoitemdelegate.h"

#include <QApplication>
#include <QStyle>

void VideoItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The view's icon size, before the picture's own replaces it: a picture
    // of another shape sits in the same box.
    const QSize box = option->decorationSize;
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationSize = box;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideMiddle;
}

QSize VideoItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem shape = option;
    initStyleOption(&shape, index);
    // The width is the view's to give: an item spans the list, whatever the
    // length of its title.
    shape.text = QStringLiteral("M\nM");
    const QWidget *widget = shape.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &shape, QSize(), widget);
}
