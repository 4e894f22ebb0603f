#pragma once

#include "downloadstore.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class DownloadItem;
class DownloadModel;
class QAction;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QToolBar;

// The window's downloads: one line each in a table, the actions on the
// selected ones in a toolbar and a context menu, a search over them, at
// most `parallel` running at once while the others wait for a free slot.
// Every download is kept in the store, so that the next start finds the
// unfinished ones to resume and the finished ones as history.
class DownloadList : public QWidget
{
    Q_OBJECT
public:
    // `storeFile` is the database; empty keeps nothing.
    explicit DownloadList(const QString &storeFile, QWidget *parent = nullptr);
    ~DownloadList() override;

    // Takes `item` over and starts it when a slot is free.
    void add(DownloadItem *item);
    // The downloads the store kept, as DownloadStore::load() gives them,
    // made into items by `make` (which gives them this run's settings).
    void restore(const std::function<DownloadItem *(const DownloadStore::Row &)> &make);
    void setParallel(int parallel);
    QList<DownloadItem *> items() const;
    int activeCount() const;
    // Stops every download, waiting ones included; each says ended() once
    // its job's final report is in.
    void stopAll();
    // Starts the stopped and failed ones again, or queues them.
    void resumeAll();
    void resume(DownloadItem *item);
    // Removes the ones not running, from the store too.
    void remove(const QList<DownloadItem *> &items);
    void clearFinished();
    // What the store said when it could not open; empty when it did.
    QString storeError() const;

    QTableView *view() const { return m_view; }
    QLineEdit *searchField() const { return m_search; }
    // Where `item` shows in the view, or an invalid index when the search
    // hides it.
    QModelIndex indexOf(const DownloadItem *item, int column = 0) const;
    QList<DownloadItem *> selectedItems() const;
    // The combined speed of the running downloads.
    double totalSpeed() const;

Q_SIGNALS:
    // A download ended; `item` says how.
    void itemEnded(DownloadItem *item);
    // Something changed in a running download.
    void progressed();
    // A text for the status bar.
    void message(const QString &text);
    // The user asks for `item`'s download again (a new download of it).
    void downloadAgain(DownloadItem *item);

private:
    QToolBar *makeToolBar();
    QAction *addAction(QToolBar *bar, const QString &text, const char *name, void (DownloadList::*slot)());
    void adopt(DownloadItem *item, qint64 id);
    void startWaiting();
    void updateActions();
    void showMenu(const QPoint &at);
    void stopSelected();
    void resumeSelected();
    void removeSelected();
    void openFile();
    void openFolder();
    void copyAddress();
    void againSelected();
    void openUrl(const QString &path);

    std::unique_ptr<DownloadStore> m_store;
    QHash<const DownloadItem *, qint64> m_ids; // the store's rows
    DownloadModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QTableView *m_view = nullptr;
    QLineEdit *m_search = nullptr;
    QHash<QString, QAction *> m_actions;
    QList<DownloadItem *> m_queue; // waiting for a slot, in order
    int m_parallel = 2;
};

