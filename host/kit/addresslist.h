#pragma once

#include <QStringList>

// A list of addresses as the user writes one: an address a line, blanks
// around it dropped, blank lines and lines starting with "#" skipped.
QStringList addressesOfList(const QString &text);

// The addresses of a list file (--batch-file, or one the window opens);
// `file` "-" reads standard input. Empty with `error` set when it cannot be
// read, is larger than the program takes, or holds no address.
QStringList readBatchFile(const QString &file, QString *error);
