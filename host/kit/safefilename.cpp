#include "safefilename.h"

namespace {

// Characters that reorder the text around them: a name like "clip\u202egnp.exe"
// would show as "clipexe.png".
bool isBidirectionalControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f || u == 0x061c;
}

// A file name may hold 255 bytes. After the name come " (99)" when it is
// taken, the stream's index and the record's ".reelsift-part": 200 bytes
// leave 35 for the dot and the extension.
constexpr int kMaxNameBytes = 200;

QString cutToBytes(QString name, int maxBytes)
{
    while (name.toUtf8().size() > maxBytes) {
        name.chop(1);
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
        else if (c.category() != QChar::Other_Control && !isBidirectionalControl(c))
            name += c;
    }
    name = cutToBytes(name.trimmed(), kMaxNameBytes).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("video");
    return name;
}
