/*
 * Reads the small JSON record beside a library and turns it into text for the user, treating a
 * record that does not fit as none.
 */
#include "engineorigin.h"

#include "terminaltext.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const kRecordName = "reelsift-engine.json";
const qint64 kLargestRecord = 64 * 1024;

} // namespace

EngineOrigin readEngineOrigin(const QString &libraryFile, const QString &version)
{
    QFile file(QFileInfo(libraryFile).path() + QLatin1Char('/') + QLatin1String(kRecordName));
    if (version.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // One byte past the limit is asked for, so that a file of 65536 bytes passes and a longer one
    // shows itself.
    const QByteArray text = file.read(kLargestRecord + 1);
    if (text.size() > kLargestRecord)
        return {};
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    EngineOrigin origin;
    origin.kind = record.value(QStringLiteral("kind")).toString();
    origin.source = record.value(QStringLiteral("source")).toString();
    // Text that is not a JSON object gives an empty one, whose missing version is refused here as
    // well.
    if (record.value(QStringLiteral("version")).toString() != version || origin.kind.isEmpty()
        || origin.source.isEmpty())
        return {};
    return origin;
}

QString originText(const EngineOrigin &origin)
{
    if (origin.kind.isEmpty())
        return QStringLiteral("where it came from: not recorded");
    return printableText(QStringLiteral("%1 %2").arg(origin.kind, origin.source));
}
