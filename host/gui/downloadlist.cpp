/*
 * Shows the downloads in a table and decides which of them run. m_model holds the items, the view
 * sees them through m_filter, and m_queue holds those waiting for a place; startWaiting() starts
 * items from the queue while fewer than m_parallel are active. adopt() connects an item so that
 * its steps are saved in the store and its end makes room for the next. A row in the view is a row
 * of the filter, not of the model, and must be mapped before an item is looked up. The store is
 * optional: without a file name nothing is saved.
 */
#include "downloadlist.h"

#include "downloaditem.h"
#include "downloadmodel.h"
#include "openfolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The Progress column as a bar.
class ProgressDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell in two passes: first the normal item without its text, which gives the
    // selection and background, then a progress bar a little smaller than the cell. The bar takes
    // its length from PercentRole and its words from the display text, so the words need not be a
    // percentage.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 3, -2, -3);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = index.data(DownloadModel::PercentRole).toInt();
        bar.text = index.data(Qt::DisplayRole).toString();
        bar.textVisible = true;
        bar.state = option.state;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
    }
};

bool isFinished(const DownloadItem *item)
{
    return item->state() == DownloadItem::State::Done;
}

} // namespace

DownloadList::DownloadList(const QString &storeFile, QWidget *parent)
    : QWidget(parent)
    , m_model(new DownloadModel(this))
    , m_filter(new QSortFilterProxyModel(this))
{
    setObjectName(QStringLiteral("downloads"));
    if (!storeFile.isEmpty())
        m_store = std::make_unique<DownloadStore>(storeFile);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterRole(DownloadModel::SearchRole);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("downloadTable"));
    m_view->setAccessibleName(tr("Downloads"));
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTextElideMode(Qt::ElideMiddle);
    m_view->setWordWrap(false);
    m_view->setIconSize(QSize(48, 36));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(40);
    // The view does not own its delegates; the parent given here is what deletes this one.
    m_view->setItemDelegateForColumn(DownloadModel::Progress, new ProgressDelegate(m_view));
    QHeaderView *header = m_view->horizontalHeader();
    // The file name takes what the other columns leave; none widens the window.
    header->setSectionResizeMode(DownloadModel::Title, QHeaderView::Stretch);
    header->setSectionResizeMode(DownloadModel::State, QHeaderView::Interactive);
    header->resizeSection(DownloadModel::Progress, 110);
    header->resizeSection(DownloadModel::Size, 170);
    header->resizeSection(DownloadModel::Speed, 90);
    header->resizeSection(DownloadModel::Left, 70);
    header->resizeSection(DownloadModel::State, 120);
    header->setMinimumSectionSize(40);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchDownloads"));
    m_search->setPlaceholderText(tr("Search the downloads"));
    m_search->setAccessibleName(tr("Search the downloads"));
    // A fixed string takes the typed text literally, so "." or "*" in a search is an ordinary
    // character.
    connect(m_search, &QLineEdit::textChanged, m_filter, &QSortFilterProxyModel::setFilterFixedString);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    // makeToolBar() adds the actions to m_view too, so the view must exist by now.
    top->addWidget(makeToolBar(), 1);
    top->addWidget(m_search);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);

    connect(m_view, &QWidget::customContextMenuRequested, this, &DownloadList::showMenu);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &DownloadList::openFile);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DownloadList::updateActions);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DownloadList::updateActions);
    updateActions();
}

DownloadList::~DownloadList()
{
    // The items, children of the model, outlive the store their reports
    // write to: they report to nobody from here on.
    for (DownloadItem *item : m_model->items())
        item->disconnect(this);
}

// The names given here are the keys of m_actions that updateActions() and showMenu() look up. A
// key that is not there gives a null pointer, so a name must be changed in all three places.
QToolBar *DownloadList::makeToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("downloadActions"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addAction(bar, tr("Stop"), "stop", &DownloadList::stopSelected);
    addAction(bar, tr("Resume"), "resume", &DownloadList::resumeSelected);
    addAction(bar, tr("Resume all"), "resumeAll", &DownloadList::resumeAll);
    addAction(bar, tr("Remove"), "remove", &DownloadList::removeSelected)->setShortcut(QKeySequence::Delete);
    addAction(bar, tr("Open file"), "openFile", &DownloadList::openFile);
    addAction(bar, tr("Open folder"), "openFolder", &DownloadList::openFolder);
    addAction(bar, tr("Copy address"), "copyAddress", &DownloadList::copyAddress)->setShortcut(QKeySequence::Copy);
    addAction(bar, tr("Download again"), "downloadAgain", &DownloadList::againSelected);
    addAction(bar, tr("Clear finished"), "clearFinished", &DownloadList::clearFinished);
    return bar;
}

QAction *DownloadList::addAction(QToolBar *bar, const QString &text, const char *name, void (DownloadList::*slot)())
{
    QAction *action = bar->addAction(text, this, slot);
    action->setObjectName(QLatin1String(name));
    // Its shortcut works where the table has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The search box lies outside both the table and the tool bar, so Delete and Copy pressed
    // there keep their usual meaning for its text.
    m_view->addAction(action);
    m_actions.insert(QLatin1String(name), action);
    return action;
}

void DownloadList::add(DownloadItem *item)
{
    // The item is connected before startWaiting(), because start() can report its first step, or a
    // failure, before it returns. Without a store the id is -1.
    adopt(item, m_store ? m_store->add(*item) : -1);
    m_queue.append(item);
    m_view->scrollTo(indexOf(item));
    startWaiting();
    updateActions();
}

void DownloadList::restore(const std::function<DownloadItem *(const DownloadStore::Row &)> &make)
{
    if (!m_store)
        return;
    for (const DownloadStore::Row &row : m_store->load()) {
        DownloadItem *item = make(row);
        // Restored items are not queued; they stay as they are until they are resumed. The
        // constructor set their state before anything was connected here, so a state that differs
        // from the stored row has to be saved by hand.
        adopt(item, row.id);
        // One that was running when the program ended is kept as stopped.
        if (item->state() != row.state)
            m_store->update(row.id, *item);
    }
    updateActions();
}

void DownloadList::adopt(DownloadItem *item, qint64 id)
{
    m_model->append(item);
    m_ids.insert(item, id);
    connect(item, &DownloadItem::stepped, this, [this, item] {
        if (m_store)
            m_store->update(m_ids.value(item, -1), *item);
    });
    connect(item, &DownloadItem::changed, this, &DownloadList::progressed);
    // The item leaves the queue first: a waiting item that was just stopped can start again, and
    // startWaiting() would otherwise do so at once. The lambdas have this list as their context,
    // which is what lets the destructor's disconnect(this) cut them.
    connect(item, &DownloadItem::ended, this, [this, item] {
        m_queue.removeAll(item);
        Q_EMIT itemEnded(item);
        startWaiting();
    });
}

void DownloadList::setParallel(int parallel)
{
    // With 0 no download would ever begin. A lower number stops nothing that runs; it only holds
    // back later starts.
    m_parallel = qMax(1, parallel);
    startWaiting();
}

QList<DownloadItem *> DownloadList::items() const
{
    return m_model->items();
}

int DownloadList::activeCount() const
{
    const QList<DownloadItem *> &all = m_model->items();
    return int(std::count_if(all.cbegin(), all.cend(), [](const DownloadItem *item) { return item->isActive(); }));
}

double DownloadList::totalSpeed() const
{
    double speed = 0;
    for (const DownloadItem *item : m_model->items())
        speed += item->bytesPerSecond();
    return speed;
}

QString DownloadList::storeError() const
{
    return m_store ? m_store->error() : QString();
}

void DownloadList::stopAll()
{
    // The queue is emptied first: stopping an item can emit ended() at once, and startWaiting()
    // would then start the next one during the loop.
    m_queue.clear();
    for (DownloadItem *item : m_model->items())
        item->stop();
}

void DownloadList::resumeAll()
{
    // With two places free and three stopped items, the first two start and the third is queued,
    // provided both starts succeed.
    for (DownloadItem *item : m_model->items()) {
        if (item->canStart())
            resume(item);
    }
}

void DownloadList::resume(DownloadItem *item)
{
    if (!item->canStart())
        return;
    if (activeCount() < m_parallel)
        return item->start();
    // No slot free: it waits its turn as a new download would.
    if (!m_queue.contains(item))
        m_queue.append(item);
}

void DownloadList::startWaiting()
{
    while (!m_queue.isEmpty() && activeCount() < m_parallel) {
        // The item is taken off before start(), which may fail, emit ended() at once and so enter
        // this method again. A failed start takes no place, so the loop goes on to the next item.
        // A resumed item waits here while still stopped or failed, hence the test of canStart().
        DownloadItem *next = m_queue.takeFirst();
        if (next->state() == DownloadItem::State::Waiting || next->canStart())
            next->start();
    }
}

void DownloadList::remove(const QList<DownloadItem *> &items)
{
    for (DownloadItem *item : items) {
        if (item->isActive())
            continue;
        // Only running downloads are kept back, so a removed item may still be queued and must not
        // be started later. Its id is forgotten after the store has used it.
        m_queue.removeAll(item);
        if (m_store)
            m_store->remove(m_ids.value(item, -1));
        m_ids.remove(item);
        m_model->remove(item);
    }
    updateActions();
}

void DownloadList::clearFinished()
{
    // Collected first, because remove() changes the model's items while this loop walks them.
    QList<DownloadItem *> finished;
    for (DownloadItem *item : m_model->items()) {
        if (isFinished(item))
            finished << item;
    }
    remove(finished);
}

QModelIndex DownloadList::indexOf(const DownloadItem *item, int column) const
{
    // An item hidden by the search has no row in the filter and gives an invalid index.
    return m_filter->mapFromSource(m_model->index(m_model->rowOf(item), column));
}

QList<DownloadItem *> DownloadList::selectedItems() const
{
    QList<DownloadItem *> selected;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        selected << m_model->item(m_filter->mapToSource(index).row());
    selected.removeAll(nullptr);
    return selected;
}

void DownloadList::updateActions()
{
    const QList<DownloadItem *> selected = selectedItems();
    // An action for several items is enabled when at least one selected item suits it. With one
    // running and one failed item selected, Stop, Resume and Remove are all on; resume() and
    // remove() then pass over the running one.
    const auto any = [&selected](auto test) { return std::any_of(selected.cbegin(), selected.cend(), test); };
    m_actions.value(QStringLiteral("stop"))->setEnabled(any([](const DownloadItem *i) {
        return i->isActive() || i->state() == DownloadItem::State::Waiting;
    }));
    m_actions.value(QStringLiteral("resume"))->setEnabled(any([](const DownloadItem *i) { return i->canStart(); }));
    const QList<DownloadItem *> &all = m_model->items();
    m_actions.value(QStringLiteral("resumeAll"))
        ->setEnabled(std::any_of(all.cbegin(), all.cend(), [](const DownloadItem *i) { return i->canStart(); }));
    m_actions.value(QStringLiteral("remove"))->setEnabled(any([](const DownloadItem *i) { return !i->isActive(); }));
    m_actions.value(QStringLiteral("openFile"))->setEnabled(selected.size() == 1 && isFinished(selected.first()));
    m_actions.value(QStringLiteral("openFolder"))->setEnabled(selected.size() == 1);
    m_actions.value(QStringLiteral("copyAddress"))->setEnabled(!selected.isEmpty());
    m_actions.value(QStringLiteral("downloadAgain"))
        ->setEnabled(any([](const DownloadItem *i) { return !i->isActive(); }));
    m_actions.value(QStringLiteral("clearFinished"))->setEnabled(std::any_of(all.cbegin(), all.cend(), isFinished));
}

void DownloadList::showMenu(const QPoint &at)
{
    QMenu menu(this);
    // These are the same action objects as in the tool bar, so what is disabled there is disabled
    // here.
    for (const char *name : {"stop", "resume", "remove", "openFile", "openFolder", "copyAddress", "downloadAgain"})
        menu.addAction(m_actions.value(QLatin1String(name)));
    menu.addSeparator();
    menu.addAction(m_actions.value(QStringLiteral("resumeAll")));
    menu.addAction(m_actions.value(QStringLiteral("clearFinished")));
    // `at` counts from the viewport, not from the table with its header.
    menu.exec(m_view->viewport()->mapToGlobal(at));
}

void DownloadList::stopSelected()
{
    for (DownloadItem *item : selectedItems())
        item->stop();
}

void DownloadList::resumeSelected()
{
    for (DownloadItem *item : selectedItems())
        resume(item);
}

void DownloadList::removeSelected()
{
    remove(selectedItems());
}

void DownloadList::againSelected()
{
    for (DownloadItem *item : selectedItems()) {
        if (!item->isActive())
            Q_EMIT downloadAgain(item);
    }
}

void DownloadList::openFile()
{
    // A double click comes here too, whatever the action's enabled state, so the conditions are
    // tested again.
    const QList<DownloadItem *> selected = selectedItems();
    if (selected.size() == 1 && isFinished(selected.first()))
        openUrl(selected.first()->resultFile());
}

void DownloadList::openFolder()
{
    const QList<DownloadItem *> selected = selectedItems();
    if (selected.size() != 1)
        return;
    // The folder of the file made, or of the files it is making.
    const DownloadItem *item = selected.first();
    // Before a name is chosen resultFile() is empty and the requested path takes its place: folder
    // "/v/" and name "clip" give "/v/clip".
    const QString file = item->resultFile().isEmpty() ? item->request().folder + item->request().name : item->resultFile();
    if (const QString error = openFolderOf(file); !error.isEmpty())
        Q_EMIT message(error);
}

void DownloadList::openUrl(const QString &path)
{
    // Tested first, so that a file moved or deleted since then gets its own message, not the one
    // about a missing program.
    if (!QFileInfo::exists(path))
        return Q_EMIT message(tr("%1 is not there any more").arg(path));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Q_EMIT message(tr("No program was found to open %1").arg(path));
}

void DownloadList::copyAddress()
{
    QStringList addresses;
    for (const DownloadItem *item : selectedItems())
        addresses << item->request().address;
    // Items without an address are left out, and when none remains the clipboard keeps what it
    // held. One address a line is also the form the batch dialog's text box takes.
    addresses.removeAll(QString());
    if (!addresses.isEmpty())
        QGuiApplication::clipboard()->setText(addresses.join(QLatin1Char('\n')));
}
