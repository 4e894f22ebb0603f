#pragma once

#include <QString>

class QFormLayout;
class QLineEdit;
class QWidget;

// A value the settings refuse: why, in a sentence, and the field that holds
// it, to be shown and focused.
struct FieldError {
    QString text;
    QWidget *field = nullptr;
};

// The program runs in the library's folder: a path typed relative is meant
// from the home folder.
QString fromHome(const QString &path);

QLineEdit *settingsEdit(const QString &text, const char *name, QWidget *parent);

// Adds a row for `field` to `form` under `label` (with its & shortcut),
// the label's buddy and the field's accessible name; `toolTip` says what the
// value does. `shown` is what the row holds when the field comes with more,
// as withBrowseButton gives it.
void addSettingsRow(QFormLayout *form, const QString &label, QWidget *field, const QString &toolTip,
                    QWidget *shown = nullptr);

enum class BrowseFor { Folder, File };

// `edit` with a "Browse..." button named `buttonName` beside it, which picks
// a folder or a file in a file dialog titled `title`, starting at the path
// the field holds.
QWidget *withBrowseButton(QLineEdit *edit, BrowseFor kind, const QString &title, const char *buttonName);
