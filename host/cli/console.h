#pragma once

#include <QString>

// The program's own output. Results go to standard output, messages and the
// progress display to standard error.
namespace Console {

// Keeps standard output and standard error for the program on descriptors
// of their own and sends everything else that writes to file descriptor 1
// (the engine prints there) to standard error, so that the results stay
// machine-readable. An EngineOutput then takes descriptors 1 and 2 over.
void reserveStandardOutput();
// The program's own standard error.
int messageDescriptor();

void out(const QString &text);
void out(const QByteArray &utf8);
void err(const QString &text);
// One line on standard error, prefixed with the program's name. The message
// is shown with its addresses redacted and its control characters escaped.
void fail(const QString &message);
bool errIsTerminal();

} // namespace Console
