/*
 * Shows one download as a framed panel whose widgets are filled from the item by a single method,
 * refresh(). The constructor builds the widgets, ties them to the item and fills them once; after
 * that each changed() signal of the item fills them anew. Stop acts on the item directly, while
 * Resume and Remove only emit signals, leaving the decision to whoever holds the row. The item is
 * not owned here and is read through a plain pointer, so it has to outlive any use of the row.
 */
#include "downloadrow.h"

#include "downloaditem.h"
#include "humanunits.h"
#include "plaintext.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QString figuresText(const DownloadItem &item)
{
    const qint64 expected = item.expectedBytes();
    QString bytes = humanBytes(item.bytes());
    // Without a known total only the bytes so far are shown.
    if (expected > 0)
        bytes = DownloadItem::tr("%1 of %2").arg(bytes, humanBytes(expected));
    // Speed and time left mean something only while data is coming in, so the other states end
    // with the byte count.
    if (item.state() != DownloadItem::State::Downloading)
        return bytes;
    const qint64 left = item.secondsLeft();
    // A negative value means no estimate; 0 is a real one and is shown as a time.
    const QString leftText = left >= 0 ? DownloadItem::tr("%1 left").arg(clockTime(left)) : QStringLiteral("--:--");
    return QStringLiteral("%1   %2   %3").arg(bytes, humanSpeed(item.bytesPerSecond()), leftText);
}

} // namespace

DownloadRow::DownloadRow(DownloadItem *item, QWidget *parent)
    : QFrame(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("downloadRow"));
    setFrameShape(QFrame::StyledPanel);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    // Names come from outside the program, and a label left to guess the format could render them
    // as markup. The other labels are set the same way.
    m_title->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Matches the percent that refresh() passes on; the bar ignores a value outside its range.
    m_progress->setRange(0, 100);
    m_figures = new QLabel(this);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setTextFormat(Qt::PlainText);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_stop = button(tr("Stop"), "stop", this);
    m_resume = button(tr("Resume"), "resume", this);
    m_openFolder = button(tr("Open folder"), "openFolder", this);
    m_remove = button(tr("Remove"), "remove", this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_title, 0, 0, 1, 4);
    grid->addWidget(m_progress, 1, 0, 1, 4);
    grid->addWidget(m_figures, 2, 0, 1, 4);
    grid->addWidget(m_state, 3, 0, 1, 4);
    grid->addWidget(m_stop, 4, 0);
    grid->addWidget(m_resume, 4, 1);
    grid->addWidget(m_openFolder, 4, 2);
    grid->addWidget(m_remove, 4, 3);

    // The item is the receiver, so the connection ends with it.
    connect(m_stop, &QPushButton::clicked, item, &DownloadItem::stop);
    connect(m_resume, &QPushButton::clicked, this, [this] { Q_EMIT resumeRequested(m_item); });
    connect(m_openFolder, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_item->request().folder)); });
    // Sends the row, not the item, so the receiver knows which widget to take away; item() leads
    // on to the download.
    connect(m_remove, &QPushButton::clicked, this, [this] { Q_EMIT removeRequested(this); });
    connect(item, &DownloadItem::changed, this, &DownloadRow::refresh);
    // Comes last because refresh() writes to every label and button made above.
    refresh();
}

void DownloadRow::refresh()
{
    const QString file = m_item->resultFile();
    // Until there is a result file the requested name stands in, without an extension.
    m_title->setText(file.isEmpty() ? m_item->request().name : QFileInfo(file).fileName());
    m_title->setToolTip(plainToolTip(m_item->request().title));
    m_progress->setValue(m_item->percent());
    m_figures->setText(figuresText(*m_item));
    const QString state = stateText(m_item->state());
    m_state->setText(m_item->reason().isEmpty() ? state : QStringLiteral("%1: %2").arg(state, m_item->reason()));
    // Stop also covers an item that waits for its turn, so it can be taken out before it runs.
    m_stop->setEnabled(m_item->isActive() || m_item->state() == DownloadItem::State::Waiting);
    m_resume->setEnabled(m_item->canStart());
    // An active download has to be stopped before it can be removed.
    m_remove->setEnabled(!m_item->isActive());
}
