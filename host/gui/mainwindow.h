#pragma once

#include "downloaditem.h"
#include "downloadstore.h"
#include "enginecheck.h"
#include "foundvideo.h"
#include "guisettings.h"
#include "mediafinisher.h"
#include "parserjob.h"
#include "renditionchoice.h"

#include <QMainWindow>

class BatchFinder;
class DownloadList;
class EngineDialog;
class EngineSession;
class LibraryWatch;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class ThumbnailLoader;
struct FoundAddress;

// The window: an address to find videos at, the videos found with their
// thumbnails, the renditions of the selected one, where to download it, and
// the downloads. The Quality box picks the rendition of each selected video
// (or makes an audio file of it), or leaves it to the rendition table; the
// selected videos' subtitles are ticked to be fetched beside them, and put
// into the file with its title and cover when asked. Several videos selected
// download at once, each under its own title; so do the videos at each
// address of a list. Every job runs on a worker of its own and the thumbnails
// are read off the window's thread; the window only reacts to their signals.
// What pages, servers and the engine say it shows as plain text. The
// engine's page and the check at start ask Debian's archive through `engine`.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(const EngineSession &session, GuiSettings settings, EngineActions engine = {},
               QWidget *parent = nullptr);

    // Finds the videos at `address`, as Find does.
    void find(const QString &address);
    QList<VideoRecord> records() const;
    DownloadList *downloads() const { return m_downloads; }
    // The engine's page, shown as the menu shows it.
    EngineDialog *showEngine();
    // Downloads the videos at each address, as the list dialog does.
    void downloadList(const QStringList &addresses, const QStringList &subtitleLanguages);
    BatchFinder *batchFinder() const { return m_batch; }
    // Quits without asking, as closing the window does after a yes: the
    // running downloads are stopped to be resumed later.
    void quitNow();
    // Brings the window to the front, minimised or not, as a second start
    // of the program asks; finds `address` unless it is empty.
    void comeForward(const QString &address);

Q_SIGNALS:
    // A find ended, with or without videos.
    void findFinished();
    // The find of a list's addresses ended.
    void listFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void makeMenus();
    void showAbout();
    // Stops the downloads; the window closes when the last one has ended.
    void stopDownloadsAndClose();
    QWidget *makeFinder();
    QWidget *makeVideoList();
    QWidget *makeDownloadForm();
    QWidget *makeQualityBox(QWidget *parent);
    QWidget *makeSubtitleList(QWidget *parent);
    QCheckBox *makeMetadataBox(QWidget *parent);
    void onFound();
    ParserJob::Request findRequest(const QString &url) const;
    void offerClipboard();
    void showFinding(bool finding);
    void clearFound();
    void stopFind();
    void cancelFind();
    void showFindError(const QString &text);
    QList<int> selectedVideos() const;
    void onVideoSelection();
    void showVideo(int row);
    void setTabOrders();
    void showDetails(bool shown);
    void chooseFolder();
    QString downloadFolder();
    void download();
    void downloadSeveral(const QList<int> &rows, const QString &folder);
    // Each video at the Quality box's choice under the name the template
    // gives it, with the subtitles of `languages` it has; the titles with
    // nothing to download go to `skipped`. Answers how many were added.
    int addPresetDownloads(const QList<FoundVideo> &videos, const QStringList &languages, const QString &folder,
                           QStringList *skipped);
    DownloadItem::Request withSettings(DownloadItem::Request request) const;
    // A new download of `request` under a name no other download of the
    // window has in that folder.
    DownloadItem *newDownload(DownloadItem::Request request) const;
    DownloadItem *restoredDownload(const DownloadStore::Row &row) const;
    void showTotalSpeed();
    void addDownload(const FoundVideo &video, const Rendition &rendition, const QString &folder, const QString &name,
                     const QList<SubtitleTrack> &subtitles);
    // The name the settings' template gives the download of `rendition`,
    // or for none the program's choice.
    QString templateName(const FoundVideo &video, const std::optional<Rendition> &rendition) const;
    void editList();
    void onListAddressFound(const FoundAddress &found);
    void onListFinished();
    void showListFailures(const QStringList &failures);
    QString currentPreset() const;
    FinishChoices finishChoices() const;
    void onPresetChosen();
    void onTablePresetChosen();
    void showPresetChoice();
    void onRenditionSelection();
    void showSubtitles(const QList<int> &rows);
    QStringList tickedLanguages() const;
    void editSettings();
    void checkEngineIfDue();
    void onDownloadEnded(DownloadItem *item);
    void showMessage(const QString &text);
    void onLibraryChanged();

    const EngineSession &m_session;
    GuiSettings m_settings;
    const EngineActions m_engineActions;
    ParserJob *m_parser = nullptr;
    ThumbnailLoader *m_thumbnails = nullptr;
    LibraryWatch *m_libraryWatch = nullptr;
    BatchFinder *m_batch = nullptr;
    struct ListTally {
        QString folder;
        QStringList languages;
        int added = 0;
        QStringList failures; // addresses without videos, and videos without a rendition
    } m_list;
    QList<FoundVideo> m_videosFound;
    QString m_templateName; // the file name the template gave the one video selected
    bool m_fillingTable = false; // the window, not the user, selects in the table
    bool m_closing = false;

    QLineEdit *m_address = nullptr;
    QPushButton *m_find = nullptr;
    QPushButton *m_cancelFind = nullptr;
    QProgressBar *m_busy = nullptr;
    QPushButton *m_clipboardOffer = nullptr;
    QString m_offeredAddress;
    QLabel *m_findError = nullptr;
    QListWidget *m_videos = nullptr;
    QTableWidget *m_renditions = nullptr;
    QLineEdit *m_fileName = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_details = nullptr;
    QComboBox *m_quality = nullptr;
    QListWidget *m_subtitles = nullptr;
    QLabel *m_subtitlesLabel = nullptr;
    QCheckBox *m_embedSubtitles = nullptr;
    QCheckBox *m_embedMetadata = nullptr;
    QPushButton *m_download = nullptr;
    DownloadList *m_downloads = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_engineNotice = nullptr;
    QLabel *m_restartNotice = nullptr;
    EngineDialog *m_engineDialog = nullptr;
};
