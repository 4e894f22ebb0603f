// The window's finder: the address, Find and Cancel, the busy sign, the
// address on the clipboard offered (never fetched unasked), and what a find
// that gave no video says, in full.

#include "mainwindow.h"

#include "enginesession.h"
#include "findfailure.h"
#include "humanunits.h"
#include "parserjob.h"
#include "pageaddress.h"
#include "plaintext.h"
#include "renditiontable.h"
#include "thumbnailloader.h"
#include "videoitemdelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Most pictures of videos are 16:9.
const QSize kThumbnailSize(128, 72);
// A page that trickles does not hold a find for longer.
constexpr int kFindTimeLimitSeconds = 120;

} // namespace

// The busy sign, Cancel, the clipboard offer and the error all start hidden. showFinding,
// offerClipboard and showFindError decide later when they appear.
QWidget *MainWindow::makeFinder()
{
    auto *box = new QWidget(this);
    m_address = new QLineEdit(box);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setPlaceholderText(tr("Paste or drop a video page's address"));
    m_address->setAccessibleName(tr("Address of a video page"));
    // Lets eventFilter see the focus enter the field.
    m_address->installEventFilter(this);
    m_find = new QPushButton(tr("Find"), box);
    m_find->setObjectName(QStringLiteral("find"));
    m_cancelFind = new QPushButton(tr("Cancel"), box);
    m_cancelFind->setObjectName(QStringLiteral("cancelFind"));
    m_cancelFind->hide();
    m_busy = new QProgressBar(box);
    m_busy->setObjectName(QStringLiteral("findBusy"));
    // An empty range makes the bar show activity without a percentage.
    m_busy->setRange(0, 0);
    m_busy->setMaximumWidth(120);
    m_busy->setTextVisible(false);
    m_busy->setAccessibleName(tr("Finding"));
    m_busy->hide();
    m_clipboardOffer = new QPushButton(box);
    m_clipboardOffer->setObjectName(QStringLiteral("clipboardOffer"));
    m_clipboardOffer->setFlat(true);
    m_clipboardOffer->hide();
    m_findError = new QLabel(box);
    m_findError->setObjectName(QStringLiteral("findError"));
    // Messages may quote what was typed, so markup in them must stay text.
    m_findError->setTextFormat(Qt::PlainText);
    m_findError->setWordWrap(true);
    // The log file's path can be selected and copied.
    m_findError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_findError->setFrameShape(QFrame::StyledPanel);
    m_findError->setMargin(4);
    m_findError->hide();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_address, 1);
    row->addWidget(m_busy);
    row->addWidget(m_find);
    row->addWidget(m_cancelFind);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(row);
    layout->addWidget(m_clipboardOffer, 0, Qt::AlignLeft);
    layout->addWidget(m_findError);
    // Return goes through the Find button, which can be clicked from code even while hidden.
    // During a find it therefore drops the running one and starts anew.
    connect(m_address, &QLineEdit::returnPressed, m_find, &QPushButton::click);
    connect(m_find, &QPushButton::clicked, this, [this] { find(m_address->text()); });
    connect(m_cancelFind, &QPushButton::clicked, this, &MainWindow::cancelFind);
    // Uses the stored address, since the button's text may be shortened.
    connect(m_clipboardOffer, &QPushButton::clicked, this, [this] { find(m_offeredAddress); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::offerClipboard);
    // dataChanged tells only of later changes; this call covers what was copied before the window
    // existed. It needs the field and the offer button to be made already.
    offerClipboard();
    return box;
}

// An address on the clipboard that is not in the field yet is offered,
// shown as text; only a click finds it.
void MainWindow::offerClipboard()
{
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    QString error;
    // The error is dropped: ordinary text on the clipboard is no mistake of the user's, it just
    // gives no offer.
    const QString address = pageAddress(text, &error);
    m_offeredAddress = address.isEmpty() || address == m_address->text().trimmed() ? QString() : address;
    // Cut in the middle to at most 480 pixels, so that the site and the end of the address stay
    // readable; the tool tip has it whole.
    const QString shown = fontMetrics().elidedText(m_offeredAddress, Qt::ElideMiddle, 480);
    m_clipboardOffer->setText(tr("Find the address on the clipboard: %1").arg(shown));
    m_clipboardOffer->setToolTip(plainToolTip(m_offeredAddress));
    // No offer while a find runs, which is when m_parser is set.
    m_clipboardOffer->setVisible(!m_offeredAddress.isEmpty() && !m_parser);
}

// The field's text may have changed since the last offer, so the comparison is made again on
// focus. The event still goes on to the base class and the field.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_address && event->type() == QEvent::FocusIn)
        offerClipboard();
    return QMainWindow::eventFilter(watched, event);
}

// Callers ending a find must set m_parser to null first, or offerClipboard would keep the offer
// hidden.
void MainWindow::showFinding(bool finding)
{
    m_busy->setVisible(finding);
    m_cancelFind->setVisible(finding);
    m_find->setVisible(!finding);
    if (finding)
        m_clipboardOffer->hide();
    else
        offerClipboard();
}

void MainWindow::clearFound()
{
    // The loader reports pictures by row number. It goes before the list, so that a late picture
    // cannot land on a row of the next find.
    delete m_thumbnails;
    m_thumbnails = nullptr;
    // Rows of the list are indexes into m_videosFound, so the rows go before the entries they
    // point to.
    m_videos->clear();
    m_renditions->clear();
    m_renditions->setRowCount(0);
    m_renditions->setColumnCount(0); // no numbered headers without videos
    m_videosFound.clear();
    // The name and the template are emptied together. Being equal, they let showPresetChoice fill
    // in the name of the next video.
    m_fileName->clear();
    m_templateName.clear();
    showSubtitles({});
    m_download->setEnabled(false);
}

ParserJob::Request MainWindow::findRequest(const QString &url) const
{
    // The values are matched by position and must keep the order that Request expects.
    return {url, m_settings.proxy, m_settings.thumbnailsFolder, kFindTimeLimitSeconds, jobSettings(m_settings)};
}

// The list must not be sorted or reordered: row n stands for entry n of m_videosFound.
QWidget *MainWindow::makeVideoList()
{
    auto *box = new QWidget(this);
    m_videos = new QListWidget(box);
    m_videos->setObjectName(QStringLiteral("videos"));
    m_videos->setIconSize(kThumbnailSize);
    // The view does not take ownership of its delegate.
    m_videos->setItemDelegate(new VideoItemDelegate(m_videos));
    // The view then measures one item for all, which holds because onFound gives each item two
    // lines.
    m_videos->setUniformItemSizes(true);
    // Ctrl+A in the list selects them all, as the button does.
    m_videos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_videos->setAccessibleName(tr("Videos found"));
    m_selectAll = new QPushButton(tr("Select all"), box);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    // The renditions of the video are there for those who want them; the
    // Quality box chooses for the others.
    m_details = new QPushButton(tr("Details"), box);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setCheckable(true);
    m_details->setToolTip(tr("Shows every rendition of the selected video to choose from"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_selectAll);
    buttons->addStretch(1);
    buttons->addWidget(m_details);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_videos, 1);
    layout->addLayout(buttons);
    connect(m_selectAll, &QPushButton::clicked, m_videos, &QListWidget::selectAll);
    connect(m_details, &QPushButton::toggled, this, &MainWindow::showDetails);
    return box;
}

// Blank text is ignored without a signal. Otherwise findFinished comes at once when the address or
// the start fails, and later from onFound or cancelFind when a job runs. A find replaced by a
// newer one emits none of its own.
void MainWindow::find(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    m_findError->hide();
    QString error;
    const QString url = pageAddress(text, &error);
    // Refused text stays in the field, trimmed, for the user to correct.
    m_address->setText(url.isEmpty() ? text.trimmed() : url);
    // What an earlier find showed is gone, whatever this one gives.
    stopFind();
    clearFound();
    // Brings Find back for the two failures below; a job that starts switches the busy state on
    // again.
    showFinding(false);
    if (url.isEmpty()) {
        showFindError(error);
        Q_EMIT findFinished();
        return;
    }
    m_parser = new ParserJob(m_session, this);
    // Connected before the start, so that the end of the job cannot be missed.
    connect(m_parser, &ParserJob::finished, this, &MainWindow::onFound);
    if (!m_parser->start(findRequest(url))) {
        // The failure text is read from the job before the job is let go.
        showFindError(m_session.withLogFile(m_parser->startFailure()));
        m_parser->deleteLater();
        m_parser = nullptr;
        Q_EMIT findFinished();
        return;
    }
    showFinding(true);
    showMessage(tr("Finding videos at %1 ...").arg(url));
}

// The find running, if any, is left to end on its own; its answer no longer
// matters.
void MainWindow::stopFind()
{
    if (!m_parser)
        return;
    // Cut off from the window first: onFound reads m_parser, which by the time of a late answer is
    // null or belongs to a newer find.
    m_parser->disconnect(this);
    m_parser->stop();
    // Nothing points to the job any more, so it is deleted when it reports its end.
    connect(m_parser, &ParserJob::finished, m_parser, &QObject::deleteLater);
    m_parser = nullptr;
}

void MainWindow::cancelFind()
{
    // Without a running find there is nothing to end, and findFinished must not be emitted.
    if (!m_parser)
        return;
    // stopFind sets m_parser to null, which showFinding needs in order to offer the clipboard
    // again.
    stopFind();
    showFinding(false);
    showMessage(tr("The find was cancelled"));
    Q_EMIT findFinished();
}

void MainWindow::showFindError(const QString &text)
{
    m_findError->setText(text);
    m_findError->show();
    showMessage(text);
}

void MainWindow::onFound()
{
    m_videosFound = foundVideos(*m_parser);
    // Composed while the job still exists, since the message is drawn from it.
    const QString failure =
        m_videosFound.isEmpty() ? findFailureMessage(m_session, *m_parser, m_address->text()) : QString();
    // This runs inside the job's own finished signal, so the job may only be deleted once control
    // is back in the event loop.
    m_parser->deleteLater();
    m_parser = nullptr;
    showFinding(false);
    if (m_videosFound.isEmpty()) {
        showFindError(failure);
        Q_EMIT findFinished();
        return;
    }
    QStringList pictures;
    for (const FoundVideo &video : std::as_const(m_videosFound)) {
        const VideoRecord &record = video.record;
        const QString title = video.name.title;
        // oneLine keeps the title to the first line: "A", a line break and "B" with duration 0
        // show as "A B" above "duration unknown".
        auto *item = new QListWidgetItem(
            QStringLiteral("%1\n%2").arg(oneLine(title), record.duration > 0 ? clockTime(record.duration) : tr("duration unknown")),
            m_videos);
        item->setToolTip(plainToolTip(title));
        // Added for every video, even when the path is empty, so that a picture's position equals
        // its row.
        pictures << record.thumbnailPath;
    }
    m_thumbnails = new ThumbnailLoader(kThumbnailSize, this);
    connect(m_thumbnails, &ThumbnailLoader::loaded, this, [this](int row, const QImage &picture) {
        if (QListWidgetItem *item = m_videos->item(row))
            item->setIcon(QIcon(QPixmap::fromImage(picture)));
    });
    m_thumbnails->load(pictures);
    // Selecting a row comes after m_videosFound and the items are complete, because what follows a
    // selection looks the video up by its row.
    m_videos->setCurrentRow(0);
    showMessage(tr("%n video(s) found", nullptr, m_videosFound.size()));
    Q_EMIT findFinished();
}
