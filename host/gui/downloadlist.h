#pragma once

#include <QScrollArea>

class DownloadItem;
class DownloadRow;
class QVBoxLayout;

// The downloads of the window, one row each, at most `parallel` running at
// once; the others wait for a free slot.
class DownloadList : public QScrollArea
{
    Q_OBJECT
public:
    explicit DownloadList(QWidget *parent = nullptr);

    // Takes `item` over and starts it when a slot is free.
    void add(DownloadItem *item);
    void setParallel(int parallel);
    QList<DownloadItem *> items() const;
    int activeCount() const;
    // Stops every download, waiting ones included; each says ended() once
    // its job's final report is in.
    void stopAll();

Q_SIGNALS:
    // A download ended; `item` says how.
    void itemEnded(DownloadItem *item);

private:
    void startWaiting();
    void resume(DownloadItem *item);
    void remove(DownloadRow *row);

    QVBoxLayout *m_rows = nullptr;
    QList<DownloadItem *> m_queue; // waiting for a slot, in order
    int m_parallel = 2;
};
