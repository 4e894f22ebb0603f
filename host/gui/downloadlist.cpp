#include "downloadlist.h"

#include "downloaditem.h"
#include "downloadrow.h"

#include <QVBoxLayout>

DownloadList::DownloadList(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("downloads"));
    auto *content = new QWidget(this);
    m_rows = new QVBoxLayout(content);
    m_rows->addStretch();
    setWidget(content);
    setWidgetResizable(true);
}

void DownloadList::add(DownloadItem *item)
{
    auto *row = new DownloadRow(item, widget());
    item->setParent(row);
    m_rows->insertWidget(m_rows->count() - 1, row);
    connect(row, &DownloadRow::removeRequested, this, &DownloadList::remove);
    connect(row, &DownloadRow::resumeRequested, this, &DownloadList::resume);
    connect(item, &DownloadItem::ended, this, [this, item] {
        m_queue.removeAll(item);
        Q_EMIT itemEnded(item);
        startWaiting();
    });
    m_queue.append(item);
    startWaiting();
}

void DownloadList::setParallel(int parallel)
{
    m_parallel = qMax(1, parallel);
    startWaiting();
}

QList<DownloadItem *> DownloadList::items() const
{
    QList<DownloadItem *> all;
    for (DownloadRow *row : widget()->findChildren<DownloadRow *>(QString(), Qt::FindDirectChildrenOnly))
        all << row->item();
    return all;
}

int DownloadList::activeCount() const
{
    int active = 0;
    for (const DownloadItem *item : items())
        active += item->isActive() ? 1 : 0;
    return active;
}

void DownloadList::stopAll()
{
    m_queue.clear();
    for (DownloadItem *item : items())
        item->stop();
}

void DownloadList::startWaiting()
{
    while (!m_queue.isEmpty() && activeCount() < m_parallel) {
        DownloadItem *next = m_queue.takeFirst();
        if (next->state() == DownloadItem::State::Waiting || next->canStart())
            next->start();
    }
}

void DownloadList::resume(DownloadItem *item)
{
    if (activeCount() < m_parallel)
        return item->start();
    // No slot free: it waits its turn as a new download would.
    if (!m_queue.contains(item))
        m_queue.append(item);
}

void DownloadList::remove(DownloadRow *row)
{
    if (row->item()->isActive())
        return;
    m_queue.removeAll(row->item());
    row->deleteLater();
}
