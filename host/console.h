#pragma once

#include <QString>

// The program's own output. Results go to standard output, messages and the
// progress display to standard error.
namespace Console {

// Keeps standard output for the program and sends everything else that
// writes to file descriptor 1 (the engine prints there) to standard error,
// so that the results stay machine-readable.
void reserveStandardOutput();

void out(const QString &text);
void out(const QByteArray &utf8);
void err(const QString &text);
// One line on standard error, prefixed with the program's name.
void fail(const QString &message);
bool errIsTerminal();

} // namespace Console
