#pragma once

#include <QStringList>

// The addresses of a batch file (--batch-file): one a line, blanks around
// it dropped, blank lines and lines starting with "#" skipped. `file` "-"
// reads standard input. Empty with `error` set when it cannot be read, is
// larger than the program takes, or holds no address.
QStringList readBatchFile(const QString &file, QString *error);
