/*
 * Collects download addresses and subtitle languages, and hands them out only after both have
 * passed their checks. Typed text and a file's contents end up in the same text box, and accept()
 * parses that box, so an edit made after loading a file counts. A failed check goes through
 * refuse(), which shows the reason in the dialog and leaves it open for a correction. The two
 * result lists are filled just before the dialog closes.
 */
#include "batchdialog.h"

#include "addresslist.h"
#include "documentfacts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

BatchDialog::BatchDialog(const QString &what, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Download a list"));
    m_addresses = new QPlainTextEdit(this);
    m_addresses->setObjectName(QStringLiteral("addresses"));
    m_addresses->setPlaceholderText(tr("One address a line; lines starting with # are skipped"));
    m_addresses->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_addresses->setTabChangesFocus(true);
    auto *open = new QPushButton(tr("Open file..."), this);
    open->setObjectName(QStringLiteral("openFile"));
    m_subtitles = new QLineEdit(this);
    m_subtitles->setObjectName(QStringLiteral("subtitleLanguages"));
    m_subtitles->setPlaceholderText(tr("en,de or all (none when empty)"));
    auto *note = new QLabel(what, this);
    // The caller's text may hold a folder name, so it is shown as plain text: a "<" in it must not
    // be taken for markup.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Download all"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BatchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BatchDialog::reject);
    connect(open, &QPushButton::clicked, this, &BatchDialog::chooseFile);

    auto *form = new QFormLayout(this);
    form->addRow(tr("Addresses:"), m_addresses);
    auto *openRow = new QHBoxLayout;
    openRow->addStretch(1);
    openRow->addWidget(open);
    form->addRow(openRow);
    form->addRow(tr("Subtitles:"), m_subtitles);
    form->addRow(note);
    form->addRow(m_error);
    form->addRow(buttons);
    resize(640, 420);
}

void BatchDialog::chooseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("A list of addresses"));
    if (!file.isEmpty())
        openFile(file);
}

void BatchDialog::openFile(const QString &file)
{
    QString error;
    // A file that gives an error leaves the text box as it was; a good one replaces the whole text
    // rather than adding to it.
    const QStringList addresses = readBatchFile(file, &error);
    if (!error.isEmpty())
        return refuse(error);
    m_error->clear();
    m_addresses->setPlainText(addresses.join(QLatin1Char('\n')));
}

void BatchDialog::accept()
{
    const QStringList addresses = addressesOfList(m_addresses->toPlainText());
    if (addresses.isEmpty())
        return refuse(tr("The list holds no address."));
    QStringList languages;
    // Spaces are dropped, so "en, de" is checked as "en,de". An empty or blank field skips the
    // check and leaves `languages` empty.
    const QString subtitles = m_subtitles->text().simplified().remove(QLatin1Char(' '));
    if (!subtitles.isEmpty() && !readSubtitleChoice(subtitles, &languages))
        return refuse(tr("Subtitles are languages such as en,de, or all: %1").arg(m_subtitles->text()));
    m_addressList = addresses;
    m_languages = languages;
    QDialog::accept();
}

void BatchDialog::refuse(const QString &error)
{
    m_error->setText(error);
}
