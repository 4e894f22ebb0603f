/*
 * Makes the parts of a settings row: a text field, its label and tool tips and, where wanted, a
 * Browse button. A page makes the field with settingsEdit(), may wrap it with withBrowseButton(),
 * then gives the field and its wrapper to addSettingsRow(). A typed path goes through fromHome()
 * before a file dialog starts there.
 */
#include "settingsrows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// "&Proxy:" as a screen reader says it: "Proxy".
QString spokenName(QString label)
{
    label.remove(QLatin1Char('&'));
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

void browse(QLineEdit *edit, BrowseFor kind, const QString &title)
{
    const QString typed = edit->text().trimmed();
    const QString start = typed.isEmpty() ? QDir::homePath() : fromHome(typed);
    const QString chosen = kind == BrowseFor::Folder ? QFileDialog::getExistingDirectory(edit->window(), title, start)
                                                     : QFileDialog::getOpenFileName(edit->window(), title, start);
    // Empty means the dialog was cancelled; the field keeps its text.
    if (chosen.isEmpty())
        return;
    edit->setText(chosen);
    edit->setFocus();
}

} // namespace

QString fromHome(const QString &path)
{
    // An absolute path is only cleaned. With /home/u as the home folder, "a/../b" gives /home/u/b.
    return QDir::cleanPath(QDir::home().absoluteFilePath(path));
}

QLineEdit *settingsEdit(const QString &text, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    // A path longer than the field then shows its beginning, not its end.
    edit->setCursorPosition(0);
    return edit;
}

void addSettingsRow(QFormLayout *form, const QString &label, QWidget *field, const QString &toolTip, QWidget *shown)
{
    // The form makes the label its widget's child.
    auto *title = new QLabel(label);
    title->setBuddy(field);
    field->setAccessibleName(spokenName(label));
    field->setToolTip(toolTip);
    title->setToolTip(toolTip);
    form->addRow(title, shown ? shown : field);
}

QWidget *withBrowseButton(QLineEdit *edit, BrowseFor kind, const QString &title, const char *buttonName)
{
    // The row takes the field's parent before the field moves into the row; afterwards
    // parentWidget() would give the row itself.
    auto *row = new QWidget(edit->parentWidget());
    edit->setParent(row);
    auto *button = new QPushButton(QCoreApplication::translate("SettingsRows", "Browse..."), row);
    button->setObjectName(QLatin1String(buttonName));
    // Enter in the field takes the dialog's OK, never a file dialog.
    button->setAutoDefault(false);
    button->setAccessibleName(QCoreApplication::translate("SettingsRows", "%1: Browse").arg(title));
    button->setToolTip(QCoreApplication::translate("SettingsRows", "%1: choose in a file dialog").arg(title));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    // Tab and a click on the row reach the field first.
    row->setFocusProxy(edit);
    // The title is captured by value, since the parameter is gone when the button is clicked. With
    // `edit` as context, the connection ends with the field.
    QObject::connect(button, &QPushButton::clicked, edit, [edit, kind, title] { browse(edit, kind, title); });
    return row;
}
