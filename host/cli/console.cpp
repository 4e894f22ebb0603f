/*
 * Results and messages go through two descriptor variables, which start as 1 and 2 and move to
 * private copies in reserveStandardOutput().
 */
#include "console.h"

#include "descriptorwrite.h"
#include "terminaltext.h"

#include "../log/logredaction.h"

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

namespace {

int resultDescriptor = STDOUT_FILENO;
int errorDescriptor = STDERR_FILENO;

} // namespace

namespace Console {

void reserveStandardOutput()
{
    // The copy gets number 3 or higher, clear of the standard descriptors, and closes on exec. If
    // copying fails, descriptor 2 stays in use.
    const int errorCopy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (errorCopy >= 0)
        errorDescriptor = errorCopy;
    const int copy = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return;
    // On failure the copy is closed and results keep going to descriptor 1.
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(copy);
        return;
    }
    resultDescriptor = copy;
}

int messageDescriptor()
{
    return errorDescriptor;
}

void out(const QString &text)
{
    writeAll(resultDescriptor, text.toUtf8());
}

void out(const QByteArray &utf8)
{
    writeAll(resultDescriptor, utf8);
}

void err(const QString &text)
{
    writeAll(errorDescriptor, text.toUtf8());
}

void fail(const QString &message)
{
    err(QStringLiteral("reelsift: %1\n").arg(printableText(redactedAddresses(message))));
}

bool errIsTerminal()
{
    return isatty(errorDescriptor) == 1;
}

} // namespace Console
