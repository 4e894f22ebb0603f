/*
 * Shows which engine the library file holds and runs the check and the update, one at a time. A
 * request passes setBusy, does its work off the window's thread, and comes back in onChecked or
 * onUpdated, which both end in setIdle and so in finished(). The two requests are tied by m_check:
 * a check fills it, and an update starts only when it tells of a newer engine and is then handed a
 * copy of it.
 */
#include "enginepage.h"

#include "engineorigin.h"
#include "engineversion.h"
#include "offthread.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Engine and archive texts are shown as they are, never as markup.
QLabel *plainLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A path is too long to wrap: it scrolls in a field of its own.
QLineEdit *pathField(const QString &text, const char *name, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    field->setFrame(false);
    // A text longer than the field would otherwise be shown from its end.
    field->setCursorPosition(0);
    return field;
}

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

EnginePage::EnginePage(QString libraryFile, EngineActions actions, QWidget *parent)
    : QWidget(parent)
    , m_libraryFile(std::move(libraryFile))
    , m_actions(std::move(actions))
{
    m_version = plainLabel("engineVersion", this);
    m_origin = pathField(QString(), "engineOrigin", this);
    m_checkButton = button(tr("Check for update"), "checkEngine", this);
    m_updateButton = button(tr("Update"), "updateEngine", this);
    // Stays hidden until a check finds something newer.
    m_updateButton->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("busy"));
    m_progress->setRange(0, 0); // no measure of how far: it only moves
    m_progress->setMaximumWidth(120);
    m_progress->hide();
    m_step = plainLabel("step", this);
    m_outcome = plainLabel("outcome", this);
    auto *note = new QLabel(tr("An updated engine is used from the program's next start: the running "
                               "program goes on with the engine it loaded."), this);
    note->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(tr("Engine:"), m_version);
    form->addRow(tr("Came from:"), m_origin);
    // This field needs no member: the path is const and its text is set just once.
    form->addRow(tr("Library:"), pathField(m_libraryFile, "libraryFile", this));
    auto *actionsRow = new QHBoxLayout;
    actionsRow->addWidget(m_checkButton);
    actionsRow->addWidget(m_updateButton);
    actionsRow->addWidget(m_progress);
    actionsRow->addWidget(m_step, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(actionsRow);
    layout->addWidget(m_outcome);
    layout->addWidget(note);
    layout->addStretch(1);

    connect(m_checkButton, &QPushButton::clicked, this, &EnginePage::check);
    connect(m_updateButton, &QPushButton::clicked, this, &EnginePage::update);
    showEngine();
}

// Reads the file anew on each call, so after an update it describes the engine just installed and
// not the one running. m_updated must be set before the call, or the label would not say that this
// engine waits for the next start.
void EnginePage::showEngine()
{
    const EngineInfo info = readEngineInfo(m_libraryFile);
    m_version->setText(m_updated ? tr("%1, used from the next start").arg(engineLabel(info)) : engineLabel(info));
    const EngineOrigin origin = readEngineOrigin(m_libraryFile, info.version);
    m_origin->setText(origin.kind.isEmpty() ? tr("not recorded") : originText(origin));
    // setText moves the cursor to the end, so the start is brought back into view.
    m_origin->setCursorPosition(0);
}

void EnginePage::check()
{
    // A disabled button stops clicks, but this method is public and can also be called directly.
    if (m_busy)
        return;
    setBusy(tr("Asking Debian's archive for its newest yt-dlp ..."));
    // The work gets copies of the call and the path, so it reads no member of the page from the
    // other thread.
    runOffThread(
        this, [check = m_actions.check, file = m_libraryFile] { return check(file); },
        [this](const EngineCheckResult &result) { onChecked(result); });
}

void EnginePage::update()
{
    // Without a check that found a newer engine there is nothing to hand to the update.
    if (m_busy || !m_check.updateAvailable())
        return;
    setBusy(tr("Fetching yt-dlp %1 from Debian's archive and installing it ...").arg(m_check.newest));
    runOffThread(
        this, [update = m_actions.update, file = m_libraryFile, check = m_check] { return update(file, check); },
        [this](const EngineInstallResult &result) { onUpdated(result); });
}

void EnginePage::setBusy(const QString &step)
{
    m_busy = true;
    m_checkButton->setEnabled(false);
    m_updateButton->setEnabled(false);
    m_progress->show();
    m_step->setText(step);
    // The last outcome goes, so that it does not stand beside the step of a new request.
    m_outcome->clear();
}

// Leaves the update button alone, since only the caller knows whether it may be pressed. Callers
// set it first, because finished() is emitted here and its receivers should find the page complete
// and ready for a new request.
void EnginePage::setIdle(const QString &outcome)
{
    m_busy = false;
    m_progress->hide();
    m_step->clear();
    m_outcome->setText(outcome);
    m_checkButton->setEnabled(true);
    Q_EMIT finished();
}

void EnginePage::onChecked(const EngineCheckResult &result)
{
    // Replaces the earlier result even when this check failed: an update works from the latest
    // check alone.
    m_check = result;
    const bool available = result.updateAvailable();
    m_updateButton->setVisible(available);
    // Comes before the test for an update: a failed check that offers none would otherwise be told
    // as up to date.
    if (!result.error.isEmpty()) {
        setIdle(tr("Cannot check for an update: %1").arg(result.error));
        return;
    }
    if (!available) {
        setIdle(tr("The packed engine yt-dlp %1 is up to date: Debian's newest is yt-dlp %2 (%3).")
                    .arg(result.packed, result.newest, result.suite));
        return;
    }
    // Whether the file may be replaced is known at once; the update would
    // only find it out after the download.
    const QString refusal = engineUpdateRefusal(m_libraryFile);
    // setBusy disabled the button, so it has to be enabled again here. With a refusal it stays
    // visible but disabled, and the reason follows on a second line of the outcome.
    m_updateButton->setEnabled(refusal.isEmpty());
    const QString found = tr("%1; the packed engine is yt-dlp %2.").arg(availableUpdateText(result), result.packed);
    setIdle(refusal.isEmpty() ? found : found + QLatin1Char('\n') + refusal);
}

void EnginePage::onUpdated(const EngineInstallResult &result)
{
    if (!result.ok) {
        // m_check is kept, so the same update can be tried again without a new check.
        m_updateButton->setEnabled(true);
        setIdle(tr("%1\nThe library file is as it was.").arg(result.error));
        return;
    }
    m_updated = true;
    // This result is used up; with the button hidden too, the page offers no update until a new
    // check finds one.
    m_check = {};
    m_updateButton->hide();
    showEngine();
    setIdle(tr("Updated from %1 to %2.\nStart the program again to use the new engine: until then a find may fail "
               "where it needs a part of the old engine that is not loaded yet.")
                .arg(result.before, result.after));
}
