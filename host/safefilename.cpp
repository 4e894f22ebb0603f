/*
 * Turns a title into a single file name, replacing slashes, dropping control characters and
 * limiting its UTF-8 length, with "video" when nothing usable is left.
 */
#include "safefilename.h"

namespace {

// Leaves room below the usual 255-byte limit for "0.mkv" and the like.
constexpr int kMaxNameBytes = 200;

QString cutToBytes(QString name, int maxBytes)
{
    while (name.toUtf8().size() > maxBytes) {
        name.chop(1);
        // A character outside the BMP takes two QChars; half of one must not stay behind.
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    return name;
}

} // namespace

QString safeFileName(const QString &title)
{
    QString name;
    for (const QChar c : title) {
        if (c == QLatin1Char('/'))
            name += QLatin1Char('_');
        else if (c.category() != QChar::Other_Control)
            name += c;
    }
    // The second trim removes a space that the cut may have left at the end.
    name = cutToBytes(name.trimmed(), kMaxNameBytes).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("video");
    return name;
}
