#pragma once

#include <QString>

// Opens the folder that holds `file` in the desktop's file manager. Answers
// an error to show as plain text when no file manager opened it, else empty.
QString openFolderOf(const QString &file);
