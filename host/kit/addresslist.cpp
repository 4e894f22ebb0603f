/*
 * Turns text with one address a line into a list, read from a file or standard input where asked.
 * readBatchFile() limits the size and reports failures, then leaves the lines to
 * addressesOfList(), which does not check the form of an address.
 */
#include "addresslist.h"

#include <QFile>

#include <cstdio>

namespace {

// Far more addresses than anyone lists, and still a bounded read.
constexpr qint64 kMostBytes = 4 * 1024 * 1024;

} // namespace

QStringList addressesOfList(const QString &text)
{
    QStringList addresses;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a Windows line end, and lets an indented
        // "#" start a comment.
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('#')))
            addresses << address;
    }
    return addresses;
}

QStringList readBatchFile(const QString &file, QString *error)
{
    QFile input(file);
    const bool opened = file == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly)
                                                   : input.open(QIODevice::ReadOnly);
    const QString shown = file == QLatin1String("-") ? QStringLiteral("standard input") : file;
    if (!opened) {
        *error = QStringLiteral("cannot read the batch file %1: %2").arg(shown, input.errorString());
        return {};
    }
    // One byte more than allowed is asked for: getting it shows that the input is too large,
    // without needing a size beforehand.
    const QByteArray data = input.read(kMostBytes + 1);
    if (data.size() > kMostBytes) {
        *error = QStringLiteral("the batch file %1 is larger than %2 MiB").arg(shown).arg(kMostBytes >> 20);
        return {};
    }
    const QStringList addresses = addressesOfList(QString::fromUtf8(data));
    if (addresses.isEmpty())
        *error = QStringLiteral("the batch file %1 holds no address").arg(shown);
    return addresses;
}
