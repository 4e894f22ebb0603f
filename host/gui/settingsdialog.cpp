/*
 * Builds the frame of the settings dialog, a list beside a stack of pages, and carries the edited
 * values out of it. The constructor keeps the given settings in m_settings and has the pages
 * filled from them. On OK, accept() lets the pages read their fields into a copy, which replaces
 * m_settings only when no page refuses. A refusal goes to refuse(), which shows the reason and
 * leads to the field, leaving m_settings as it was.
 */
#include "settingsdialog.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Room for the longest page at a width where every path still shows whole.
constexpr QSize kPreferredSize(720, 480);

} // namespace

SettingsDialog::SettingsDialog(const GuiSettings &settings, QWidget *parent, EngineActions engine)
    : QDialog(parent)
    , m_settings(settings)
{
    setWindowTitle(tr("Settings"));
    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("pageList"));
    m_pageList->setAccessibleName(tr("Settings pages"));
    m_pageList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_pageList->setIconSize(QSize(icon, icon));
    m_pageList->setSpacing(2);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    // addPage() appends to the list and the stack together, so a page's row is also its index in
    // the stack; refuse() and the connection below count on it.
    addPage(makeGeneralPage(settings), tr("General"), "generalPage", QStyle::SP_FileDialogDetailedView);
    addPage(makeNetworkPage(settings), tr("Network"), "networkPage", QStyle::SP_DriveNetIcon);
    addPage(makeEnginePage(settings, std::move(engine)), tr("Engine"), "enginePage", QStyle::SP_ComputerIcon);
    addPage(makeFoldersPage(settings), tr("Folders"), "foldersPage", QStyle::SP_DirIcon);
    addPage(makeAppearancePage(settings), tr("Appearance"), "appearancePage", QStyle::SP_DesktopIcon);
    // Measured after the pages are added, since the hint comes from the rows' texts and icons.
    m_pageList->setFixedWidth(m_pageList->sizeHintForColumn(0) + 2 * m_pageList->frameWidth()
                              + fontMetrics().averageCharWidth() * 2);
    connect(m_pageList, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_pageList->setCurrentRow(0);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText); // it quotes what was typed
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto *page = new QVBoxLayout;
    page->addWidget(m_pages, 1);
    page->addWidget(m_error);
    auto *top = new QHBoxLayout;
    top->addWidget(m_pageList);
    top->addLayout(page, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    // At least the preferred size, but never past the screen: a hint of 800 x 450 gives 800 x 480,
    // and a screen 460 high cuts that to 800 x 460. With a parent, its screen sets the limit.
    const QSize screen = (parent ? parent->screen() : QDialog::screen())->availableSize();
    resize(kPreferredSize.expandedTo(sizeHint()).boundedTo(screen));
}

// The page shows its title above `content`.
void SettingsDialog::addPage(QWidget *content, const QString &title, const char *name, QStyle::StandardPixmap icon)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QLatin1String(name));
    auto *heading = new QLabel(title, page);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(content);
    // Takes up the spare height, so a short page stays at the top.
    layout->addStretch(1);
    new QListWidgetItem(style()->standardIcon(icon), title, m_pageList);
    m_pages->addWidget(page);
}

void SettingsDialog::accept()
{
    GuiSettings taken = m_settings;
    // All four readers run before the loop looks at the first error, each writing into `taken`.
    // With several refusals, the first in page order is the one shown.
    for (const FieldError &error :
         {readGeneral(&taken), readNetwork(&taken), readEngine(&taken), readFolders(&taken)}) {
        if (!error.text.isEmpty())
            return refuse(error);
    }
    // Picked from a fixed list, so there is nothing to refuse.
    taken.theme = m_theme->currentData().toString();
    m_settings = taken;
    QDialog::accept();
}

void SettingsDialog::refuse(const FieldError &error)
{
    m_error->setText(error.text);
    m_error->show();
    // The page comes up before the focus is set, so the field is in view when it takes it.
    for (int n = 0; n < m_pages->count(); ++n) {
        if (m_pages->widget(n)->isAncestorOf(error.field))
            m_pageList->setCurrentRow(n);
    }
    error.field->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(error.field))
        edit->selectAll();
    else if (auto *box = qobject_cast<QAbstractSpinBox *>(error.field))
        box->selectAll();
}
