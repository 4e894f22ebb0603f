/*
 * Tests the text first as a single word and then as a strictly parsed URL, writing `error` only on
 * refusal.
 */
#include "pageaddress.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

QString pageAddress(const QString &text, QString *error)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty() || typed.contains(QRegularExpression(QStringLiteral("\\s")))) {
        *error = QCoreApplication::translate("PageAddress", "\"%1\" is not a web address: give one address, such as https://example.com/video").arg(typed);
        return {};
    }
    // "example.com/video": a host with a dot before any slash or colon.
    static const QRegularExpression bareHost(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:\\d+)?(/.*)?$"));
    // The pattern is tried before parsing, because QUrl would read "example.com" in
    // "example.com:8080/a" as the scheme. "localhost/a" has no dot, gets no scheme and is refused
    // below.
    const QUrl url(bareHost.match(typed).hasMatch() ? QStringLiteral("https://") + typed : typed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        *error = QCoreApplication::translate("PageAddress", "\"%1\" is not a web address: it must start with http:// or https:// and name a site").arg(typed);
        return {};
    }
    return url.toString();
}
