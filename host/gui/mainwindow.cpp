/*
 * Builds the main window and turns the signals of its parts into messages and new downloads. Found
 * videos lie in m_videosFound, and the rows of the video list are indexes into it. One selected
 * video takes its rendition from the table or the Quality box, while several videos, and the
 * videos of an address list, go through addPresetDownloads. Both ways meet in addDownload and
 * newDownload, which complete the request and hand it to the download list. m_settings is shared
 * by all of this and saved whenever a method here changes it. Closing is refused while downloads
 * are active and tried again when the last one has ended.
 */
#include "mainwindow.h"

#include "batchdialog.h"
#include "batchfinder.h"
#include "downloaditem.h"
#include "downloadlist.h"
#include "downloadnotice.h"
#include "enginedialog.h"
#include "enginesession.h"
#include "findfailure.h"
#include "humanunits.h"
#include "libraryhome.h"
#include "libraryrules.h"
#include "librarywatch.h"
#include "offthread.h"
#include "parserjob.h"
#include "plaintext.h"
#include "qualitypresets.h"
#include "renditiontable.h"
#include "safefilename.h"
#include "settingsdialog.h"
#include "theme.h"
#include "thumbnailloader.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {


// The address in a drop: a link, or text that holds one.
QString droppedAddress(const QMimeData *data)
{
    // Links win over text, and of several links the first alone counts. A drop with neither gives
    // an empty string, which dragEnterEvent takes as a reason to refuse it.
    if (data->hasUrls() && !data->urls().isEmpty())
        return data->urls().constFirst().toString();
    return data->text().trimmed();
}

// `name`, or the first of "NAME (1)", "NAME (2)" ... that is not in `taken`:
// two downloads of the window never start on one file name.
QString unusedName(const QString &name, const QStringList &taken)
{
    // With "clip" and "clip (1)" taken, the loop tries both and answers "clip (2)". The number is
    // always added to the original name, so the suffixes do not pile up within one call.
    QString candidate = name;
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
    return candidate;
}

// What a finished download made, and the subtitles it could not fetch.
QString doneMessage(const DownloadItem &item)
{
    // The parts are joined by semicolons, as in "Downloaded a.mp4; subtitles: a.en.vtt, a.de.vtt",
    // followed by each warning. Empty parts leave no stray separator.
    QStringList parts{MainWindow::tr("Downloaded %1").arg(item.resultFile())};
    if (!item.subtitleFiles().isEmpty())
        parts << MainWindow::tr("subtitles: %1").arg(item.subtitleFiles().join(QStringLiteral(", ")));
    parts << item.warnings();
    return parts.join(QStringLiteral("; "));
}

} // namespace

// The session is kept as a reference and must outlive the window. The widgets are built first,
// then connected, and only then are the saved choices applied, because the slots and the last
// steps use the widgets without checking for null.
MainWindow::MainWindow(const EngineSession &session, GuiSettings settings, EngineActions engine, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_settings(std::move(settings))
    , m_engineActions(std::move(engine))
{
    setWindowTitle(tr("Reelsift"));
    setAcceptDrops(true);

    m_renditions = new QTableWidget(this);
    m_renditions->setObjectName(QStringLiteral("renditions"));
    m_renditions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // More than one row must be selectable: a video-only and an audio-only rendition are picked
    // together to be merged.
    m_renditions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_renditions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_renditions->setAccessibleName(tr("Renditions of the selected video"));
    auto *found = new QSplitter(this);
    found->addWidget(makeVideoList());
    found->addWidget(m_renditions);
    found->setStretchFactor(1, 2);

    m_downloads = new DownloadList(downloadsDatabaseFile(), this);
    m_downloads->setParallel(m_settings.parallelDownloads);
    // The callback runs withSettings, which reads m_settings; that member is already set by the
    // initialiser list.
    m_downloads->restore([this](const DownloadStore::Row &row) { return restoredDownload(row); });
    new DownloadNotice(this, m_downloads);

    auto *central = new QWidget(this);
    m_restartNotice = new QLabel(central);
    m_restartNotice->setObjectName(QStringLiteral("restartNotice"));
    m_restartNotice->setTextFormat(Qt::PlainText);
    m_restartNotice->setWordWrap(true);
    m_restartNotice->setFrameShape(QFrame::StyledPanel);
    m_restartNotice->setMargin(6);
    m_restartNotice->hide();
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_restartNotice);
    layout->addWidget(makeFinder());
    layout->addWidget(found, 3);
    layout->addWidget(makeDownloadForm());
    layout->addWidget(new QLabel(tr("Downloads"), central));
    layout->addWidget(m_downloads, 2);
    setCentralWidget(central);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message is cut at the window's edge rather than widening the
    // window; its tool tip holds the whole of it.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_message, 1);
    m_speed = new QLabel(this);
    m_speed->setObjectName(QStringLiteral("totalSpeed"));
    statusBar()->addPermanentWidget(m_speed);
    m_engineNotice = new QLabel(this);
    m_engineNotice->setObjectName(QStringLiteral("engineNotice"));
    m_engineNotice->setTextFormat(Qt::PlainText);
    m_engineNotice->hide();
    statusBar()->addPermanentWidget(m_engineNotice);
    makeMenus();

    connect(m_videos, &QListWidget::itemSelectionChanged, this, &MainWindow::onVideoSelection);
    connect(m_renditions->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::onRenditionSelection);
    // A click on the rows the preset shows selected changes no selection.
    connect(m_renditions, &QTableWidget::itemPressed, this, &MainWindow::onRenditionSelection);
    connect(m_downloads, &DownloadList::itemEnded, this, &MainWindow::onDownloadEnded);
    connect(m_downloads, &DownloadList::progressed, this, &MainWindow::showTotalSpeed);
    connect(m_downloads, &DownloadList::message, this, &MainWindow::showMessage);
    // The request is copied and passes through newDownload, so the repeat gets a name of its own.
    // While "clip" is still listed for that folder, its repeat becomes "clip (1)".
    connect(m_downloads, &DownloadList::downloadAgain, this, [this](DownloadItem *item) {
        m_downloads->add(newDownload(item->request()));
    });
    m_libraryWatch = new LibraryWatch(scriptArchiveFile(), this);
    connect(m_libraryWatch, &LibraryWatch::changed, this, &MainWindow::onLibraryChanged);
    // No larger than the screen: on a small one the window fits and can
    // still be moved and resized as a whole.
    resize(QSize(900, 760).boundedTo(screen()->availableSize()));
    m_details->setChecked(m_settings.showDetails);
    // The value equals the setting, so this call only sets the table's visibility and saves
    // nothing.
    showDetails(m_settings.showDetails);
    setTabOrders();
    m_address->setFocus();
    // A store that fails does not keep the window from working; the user is only told. The check
    // waits until here because showMessage needs the status bar's label.
    if (const QString error = m_downloads->storeError(); !error.isEmpty())
        showMessage(tr("The downloads are not kept for the next start: %1").arg(error));
    checkEngineIfDue();
}

QWidget *MainWindow::makeDownloadForm()
{
    auto *box = new QWidget(this);
    m_fileName = new QLineEdit(box);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    // The field starts from the saved folder. What the user types stays in the field until
    // downloadFolder or an accepted settings dialog stores it.
    m_folder = new QLineEdit(m_settings.destination, box);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_fileName->setAccessibleName(tr("File name"));
    m_folder->setAccessibleName(tr("Download folder"));
    m_browse = new QPushButton(tr("Choose..."), box);
    m_browse->setObjectName(QStringLiteral("chooseFolder"));
    m_browse->setAccessibleName(tr("Choose the download folder"));
    m_download = new QPushButton(tr("Download"), box);
    m_download->setObjectName(QStringLiteral("download"));
    // Nothing is selected yet. onVideoSelection and showVideo enable the button once a selected
    // video has formats.
    m_download->setEnabled(false);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("File name:"), box), 0, 0);
    grid->addWidget(m_fileName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Folder:"), box), 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(makeQualityBox(box), 0, 3);
    grid->addWidget(m_download, 1, 3);
    grid->addWidget(makeSubtitleList(box), 2, 0, 1, 3);
    grid->addWidget(makeMetadataBox(box), 2, 3, Qt::AlignTop);
    connect(m_browse, &QPushButton::clicked, this, &MainWindow::chooseFolder);
    connect(m_download, &QPushButton::clicked, this, &MainWindow::download);
    return box;
}

QList<VideoRecord> MainWindow::records() const
{
    // The answer is a copy, so it stays valid when a later find replaces the videos.
    QList<VideoRecord> records;
    for (const FoundVideo &video : m_videosFound)
        records << video.record;
    return records;
}

QList<int> MainWindow::selectedVideos() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_videos->selectionModel()->selectedRows()) {
        // Rows beyond the found videos are dropped, so callers may index m_videosFound without a
        // check of their own.
        if (index.row() < m_videosFound.size())
            rows << index.row();
    }
    // The selection model gives no promise about order. Sorting makes several downloads get added
    // in the order the list shows them.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One video shows its renditions to choose from and its file name to edit;
// several each take the program's choice and their own title.
void MainWindow::onVideoSelection()
{
    // Subtitles are shown for any number of rows, but the table and the name field are of use for
    // exactly one. No row and several rows share the second half: the table is emptied and only
    // the placeholder and the button differ.
    const QList<int> rows = selectedVideos();
    const bool one = rows.size() == 1;
    m_renditions->setEnabled(one);
    m_fileName->setEnabled(one);
    showSubtitles(rows);
    if (one)
        return showVideo(rows.first());
    // The flag marks the changes to the table as the window's own, so that its selection signals
    // are not taken for a choice of the user. It must be cleared again before the method ends.
    m_fillingTable = true;
    m_renditions->clearContents();
    m_renditions->setRowCount(0);
    m_fillingTable = false;
    m_fileName->clear();
    m_fileName->setPlaceholderText(rows.isEmpty() ? QString() : tr("each video under its own title"));
    // One video with formats is enough. For no rows any_of is false, which disables the button.
    m_download->setEnabled(std::any_of(rows.cbegin(), rows.cend(),
                                       [this](int row) { return !m_videosFound.at(row).record.formats.isEmpty(); }));
}

void MainWindow::showVideo(int row)
{
    // A reference into m_videosFound: the list must not change while this method runs. The row has
    // to be valid, as selectedVideos ensures.
    const VideoRecord &record = m_videosFound.at(row).record;
    m_fillingTable = true;
    showRenditions(m_renditions, record);
    m_fillingTable = false;
    // Both names are emptied before the preset is shown, so neither the file name of the video
    // shown before nor its template name carries over to this one.
    m_fileName->clear();
    m_templateName.clear();
    showPresetChoice();
    m_download->setEnabled(!record.formats.isEmpty());
}

// Tab goes through the window in reading order: the finder, the videos and
// their renditions, the choices and Download, then the downloads.
void MainWindow::setTabOrders()
{
    const QList<QWidget *> order{m_address,   m_find,          m_cancelFind,    m_clipboardOffer, m_videos,
                                 m_selectAll, m_details,       m_renditions,    m_fileName,       m_quality,
                                 m_folder,    m_browse,        m_download,      m_subtitles,      m_embedSubtitles,
                                 m_embedMetadata, m_downloads->searchField(), m_downloads->view()};
    // Each call links one neighbour to the next, so the 18 widgets take 17 calls. A new widget
    // belongs in the list at its place; the constructor calls this only after all of them exist.
    for (int n = 1; n < order.size(); ++n)
        setTabOrder(order.at(n - 1), order.at(n));
}

void MainWindow::showDetails(bool shown)
{
    m_renditions->setVisible(shown);
    // An unchanged value ends here, which spares writing the settings at every start.
    if (m_settings.showDetails == shown)
        return;
    m_settings.showDetails = shown;
    saveSettings(m_settings);
}

void MainWindow::chooseFolder()
{
    // A cancelled dialog gives an empty string and leaves the field alone. The choice is saved
    // later, when a download uses it.
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Download folder"), m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

// The folder of the form, made and remembered; empty when it cannot be made.
QString MainWindow::downloadFolder()
{
    // The program runs in the library's folder: a relative folder is taken
    // from the home folder instead.
    const QString folder = folderText(QDir::home().absoluteFilePath(m_folder->text().trimmed()));
    // mkpath also succeeds when the folder exists already. On failure the method returns before
    // the settings are touched, so the unusable folder is not remembered here.
    if (!QDir().mkpath(folder)) {
        showMessage(tr("Cannot create the folder %1").arg(folder));
        return {};
    }
    m_settings.destination = folder;
    saveSettings(m_settings);
    return folder;
}

void MainWindow::download()
{
    // The rendition is settled before the folder, so a video with nothing to download creates no
    // folder and saves no setting.
    const QList<int> rows = selectedVideos();
    if (rows.isEmpty())
        return;
    if (rows.size() > 1) {
        // An empty folder needs no message here, since downloadFolder has shown one.
        if (const QString folder = downloadFolder(); !folder.isEmpty())
            downloadSeveral(rows, folder);
        return;
    }
    const FoundVideo &video = m_videosFound.at(rows.first());
    const VideoRecord &record = video.record;
    const QString preset = currentPreset();
    QString error;
    const std::optional<Rendition> rendition = preset == kTablePreset ? selectedRendition(m_renditions, record)
                                                                      : presetRendition(preset, record, &error);
    // Only presetRendition fills `error`. A table selection that makes no rendition therefore gets
    // a fixed hint of its own.
    if (!rendition && preset == kTablePreset) {
        showMessage(tr("Select one rendition, or a video-only and an audio-only one to merge"));
        return;
    }
    if (!rendition) {
        showMessage(tr("Nothing to download at %1: %2").arg(m_quality->currentText(), error));
        return;
    }
    const QString folder = downloadFolder();
    if (folder.isEmpty())
        return;
    const QString name = safeFileName(m_fileName->text());
    // The cleaned name goes back into the field, so the user sees what was made of the typed one.
    // A number that newDownload adds for a duplicate does not show there.
    m_fileName->setText(name);
    QStringList missing;
    // `missing` is required by the call but not used: a ticked language the video lacks does not
    // hold up the download.
    addDownload(video, *rendition, folder, name, chooseSubtitles(video.facts.subtitles, tickedLanguages(), &missing));
}

void MainWindow::downloadSeveral(const QList<int> &rows, const QString &folder)
{
    // The rows are turned into videos because addPresetDownloads also serves address lists, whose
    // videos have no rows in this window.
    QList<FoundVideo> videos;
    for (int row : rows)
        videos << m_videosFound.at(row);
    QStringList skipped;
    const int added = addPresetDownloads(videos, tickedLanguages(), folder, &skipped);
    const QString message = tr("%n download(s) added", nullptr, added);
    // Both texts go into one arg call, so a "%1" within a title is not taken for a placeholder.
    showMessage(skipped.isEmpty() ? message
                                  : tr("%1; nothing to download in: %2").arg(message, skipped.join(QStringLiteral(", "))));
}

int MainWindow::addPresetDownloads(const QList<FoundVideo> &videos, const QStringList &languages,
                                   const QString &folder, QStringList *skipped)
{
    // The Quality box is read on each call. For an address list this means its choice at the
    // moment an address's videos arrive.
    int added = 0;
    // The table shows no video of several: it leaves each to the program's choice.
    const QString preset = currentPreset() == kTablePreset ? kBestPreset : currentPreset();
    for (const FoundVideo &video : videos) {
        QString error;
        const std::optional<Rendition> rendition = presetRendition(preset, video.record, &error);
        if (!rendition) {
            *skipped << video.name.title;
            continue;
        }
        // A video without one of the languages gets the others.
        QStringList missing;
        // Two videos of the same title may give the same name here; newDownload numbers the
        // second, since the first is in the list by then.
        addDownload(video, *rendition, folder, templateName(video, rendition),
                    chooseSubtitles(video.facts.subtitles, languages, &missing));
        ++added;
    }
    return added;
}

QString MainWindow::templateName(const FoundVideo &video, const std::optional<Rendition> &rendition) const
{
    // Without a rendition the template has nothing to describe, so the cleaned title stands in.
    if (!rendition)
        return safeFileName(video.name.title);
    return renditionName(m_settings.nameTemplate, video.name, *rendition, true);
}

void MainWindow::addDownload(const FoundVideo &video, const Rendition &rendition, const QString &folder,
                             const QString &name, const QList<SubtitleTrack> &subtitles)
{
    const VideoRecord &record = video.record;
    // Only what belongs to this video and the form's choices is filled in here. Proxy, tools and
    // job settings follow in withSettings.
    DownloadItem::Request request;
    request.title = video.name.title;
    request.rendition = rendition;
    request.folder = folder;
    request.name = name;
    request.finish = finishChoices();
    request.artist = video.facts.uploader;
    request.cover = record.thumbnailPath;
    request.subtitles = subtitles;
    request.address = record.url;
    m_downloads->add(newDownload(std::move(request)));
}

// What a download takes from this run's settings, for a new one, one
// downloaded again and one kept from an earlier run alike.
DownloadItem::Request MainWindow::withSettings(DownloadItem::Request request) const
{
    // The values are copied when the item is made. A proxy changed in the settings dialog thus
    // counts for downloads created afterwards.
    request.proxy = m_settings.proxy;
    request.ffmpeg = m_settings.ffmpeg;
    request.jobSettings = jobSettings(m_settings);
    // Searched for on the PATH at each call; the result is empty when ffprobe is not installed.
    request.ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    return request;
}

DownloadItem *MainWindow::newDownload(DownloadItem::Request request) const
{
    // Only names in the same folder count, whatever state their downloads are in. "clip" may be
    // used in two folders at once, but a second "clip" in one of them becomes "clip (1)".
    QStringList taken;
    for (const DownloadItem *item : m_downloads->items()) {
        if (item->request().folder == request.folder)
            taken << item->request().name;
    }
    request.name = unusedName(request.name, taken);
    return new DownloadItem(m_session, withSettings(std::move(request)));
}

DownloadItem *MainWindow::restoredDownload(const DownloadStore::Row &row) const
{
    // Unlike newDownload, this keeps the stored name as it is, along with the state, reason and
    // progress of the earlier run.
    return new DownloadItem(m_session, withSettings(row.request), row.state, row.reason, row.progress);
}

void MainWindow::showTotalSpeed()
{
    const double speed = m_downloads->totalSpeed();
    // At zero the label is emptied rather than showing an idle speed.
    m_speed->setText(speed > 0 ? tr("%1 in all").arg(humanSpeed(speed)) : QString());
}

void MainWindow::editList()
{
    // A non-null m_batch means a list is in progress; onListFinished sets it back to null. Only
    // one list runs at a time, as they would share m_list.
    if (m_batch) {
        showMessage(tr("A list is being found already: %1 of %2 addresses done")
                        .arg(m_batch->done())
                        .arg(m_batch->count()));
        return;
    }
    const QString what = tr("The videos at each address are downloaded at the quality \"%1\" into %2, each under "
                            "its own title.")
                             .arg(m_quality->currentText(), m_folder->text());
    BatchDialog dialog(what, this);
    if (dialog.exec() == QDialog::Accepted)
        downloadList(dialog.addresses(), dialog.subtitleLanguages());
}

void MainWindow::downloadList(const QStringList &addresses, const QStringList &subtitleLanguages)
{
    // Checked again although editList has done so, since this method is public and can be called
    // without the dialog.
    if (m_batch || addresses.isEmpty())
        return;
    const QString folder = downloadFolder();
    if (folder.isEmpty())
        return;
    // The folder and languages are fixed for the whole list. Later edits of the form do not send
    // half of its videos elsewhere.
    m_list = ListTally{folder, subtitleLanguages, 0, {}};
    m_batch = new BatchFinder(m_session, findRequest({}), addresses, this);
    connect(m_batch, &BatchFinder::found, this, &MainWindow::onListAddressFound);
    connect(m_batch, &BatchFinder::finished, this, &MainWindow::onListFinished);
    showMessage(tr("Finding the videos at %n address(es) of the list ...", nullptr, addresses.size()));
    // Started only after both signals are connected, so no answer can be missed.
    m_batch->start();
}

void MainWindow::onListAddressFound(const FoundAddress &found)
{
    // An address that failed adds its reason, and one that was found may still add a line for each
    // video without a rendition. Both end up in the same failures list.
    if (!found.failure.isEmpty()) {
        m_list.failures << found.failure;
    } else {
        QStringList skipped;
        m_list.added += addPresetDownloads(found.videos, m_list.languages, m_list.folder, &skipped);
        for (const QString &title : std::as_const(skipped))
            m_list.failures << tr("nothing to download in %1").arg(title);
    }
    showMessage(tr("List: %1 of %2 addresses found, %n download(s) added", nullptr, m_list.added)
                    .arg(m_batch->done())
                    .arg(m_batch->count()));
}

void MainWindow::onListFinished()
{
    // The counts are read while the finder is still at hand, before the pointer is cleared.
    const int addresses = m_batch->count();
    const int done = m_batch->done();
    // The finder is the sender of the signal being handled, so it is deleted from the event loop
    // and not on the spot.
    m_batch->deleteLater();
    m_batch = nullptr;
    QString text = tr("List: %n download(s) added", nullptr, m_list.added);
    // Fewer done than given means that the list was stopped early, as closeEvent does: 3 of 5
    // gives "stopped after 3 of 5 addresses".
    if (done < addresses)
        text += tr("; stopped after %1 of %2 addresses").arg(done).arg(addresses);
    if (!m_list.failures.isEmpty())
        text += QStringLiteral("; ") + m_list.failures.join(QStringLiteral("; "));
    showMessage(text);
    // The downloads' own messages soon take the status bar: what the list
    // could not download stays in a box of its own until the user closes it.
    if (!m_list.failures.isEmpty() && !m_closing)
        showListFailures(m_list.failures);
    // Sent last, when m_batch is null again and the tally has been reported, so a receiver may
    // start the next list at once.
    Q_EMIT listFinished();
}

void MainWindow::showListFailures(const QStringList &failures)
{
    // Made on the heap because the box stays open after this method returns; it deletes itself
    // when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Download a list"), {}, QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("listFailures"));
    // The servers' reasons, shown as text only.
    box->setTextFormat(Qt::PlainText);
    box->setText(tr("%n of the list could not be downloaded:", nullptr, failures.size()) + QStringLiteral("\n\n")
                 + failures.join(QStringLiteral("\n\n")));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::editSettings()
{
    // The dialog shows the folder as the Folder field has it now.
    GuiSettings shown = m_settings;
    // The dialog works on a copy, so cancelling it leaves m_settings as it was.
    shown.destination = m_folder->text().trimmed();
    SettingsDialog dialog(shown, this, m_engineActions);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The settings are replaced as a whole and saved, then the parts that can follow at once are
    // updated: the folder field, the number of parallel downloads and the theme.
    m_settings = dialog.settings();
    saveSettings(m_settings);
    m_folder->setText(m_settings.destination);
    m_downloads->setParallel(m_settings.parallelDownloads);
    applyTheme(m_settings.theme);
}

EngineDialog *MainWindow::showEngine()
{
    // Created at the first call and reused afterwards, so there is one engine page per window.
    // Raising and activating it brings an open one back from behind other windows.
    if (!m_engineDialog)
        m_engineDialog = new EngineDialog(libraryFile(), m_engineActions, this);
    m_engineDialog->show();
    m_engineDialog->raise();
    m_engineDialog->activateWindow();
    return m_engineDialog;
}

// The time is kept before the answer comes: an archive that does not answer
// is not asked again at every start of the day either. Only news is shown;
// the update itself waits for the user.
void MainWindow::checkEngineIfDue()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!engineCheckDue(m_settings.checkEngineAtStart, m_settings.lastEngineCheck, now))
        return;
    m_settings.lastEngineCheck = now;
    saveSettings(m_settings);
    // The work holds copies of the check and the file path instead of `this`, as it must not touch
    // the window from another thread. The second function changes widgets and belongs on the
    // window's thread.
    runOffThread(
        this, [check = m_engineActions.check, file = libraryFile()] { return check(file); },
        [this](const EngineCheckResult &result) {
            // Without an update the check ends silently, and the notice stays hidden.
            if (!result.updateAvailable())
                return;
            m_engineNotice->setText(tr("%1 (packed: yt-dlp %2); Engine... in the menu updates it")
                                        .arg(availableUpdateText(result), result.packed));
            m_engineNotice->show();
        });
}

void MainWindow::onDownloadEnded(DownloadItem *item)
{
    // Other end states, such as a download the user stopped, leave the current message alone. When
    // the window is closing, the last end calls close again, and closeEvent then finds nothing
    // active and accepts.
    if (item->state() == DownloadItem::State::Failed)
        showMessage(tr("Download of %1 failed: %2").arg(item->request().name, item->reason()));
    else if (item->state() == DownloadItem::State::Done)
        showMessage(doneMessage(*item));
    // Closing waits for every download's final report.
    if (m_closing && m_downloads->activeCount() == 0)
        close();
}

void MainWindow::showMessage(const QString &text)
{
    m_message->setText(text);
    // Qt shows a tool tip that looks like markup as rich text, unlike the label, which is set to
    // plain text. plainToolTip is there for that difference.
    m_message->setToolTip(plainToolTip(text));
}

// What the interpreter has loaded goes on working; what it has not loaded
// yet can no longer be read from the file.
void MainWindow::onLibraryChanged()
{
    m_restartNotice->setText(tr("The library file %1 has changed since the program started: start the program "
                                "again before the next find or download")
                                 .arg(m_libraryWatch->file()));
    // Nothing here hides the notice again: it stays until the program is restarted, and further
    // changes only set the text anew.
    m_restartNotice->show();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // This comes before the question, whose box keeps the event loop running; an address answered
    // meanwhile would otherwise still add downloads.
    if (m_batch)
        m_batch->stop(); // no more downloads are added
    if (m_downloads->activeCount() == 0) {
        if (m_parser)
            m_parser->stop(); // its destructor waits for the worker
        event->accept();
        return;
    }
    // The window has to stay until the downloads have ended, so this event is refused whatever the
    // answer will be. After a yes, a later close from onDownloadEnded gets through.
    event->ignore();
    // The user has agreed already; a further attempt to close must not ask twice.
    if (m_closing)
        return;
    const auto answer = QMessageBox::question(this, tr("Downloads are running"),
                                              tr("Stop the running downloads and quit? They can be resumed later."));
    if (answer == QMessageBox::Yes)
        stopDownloadsAndClose();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag that is not accepted here brings no drop, so dropEvent need not check for an empty
    // address.
    if (!droppedAddress(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The address goes the same way as one passed at the program's start.
    find(droppedAddress(event->mimeData()));
    event->acceptProposedAction();
}
