/*
 * Parses a user's proxy text as a URL and refuses whatever "host:port" cannot carry, one kind of
 * problem per branch. `error` is written only on refusal, together with an empty result.
 */
#include "proxyaddress.h"

#include <QUrl>

QString proxyAddress(const QString &text, QString *error)
{
    const QString given = text.trimmed();
    const bool hasScheme = given.contains(QLatin1String("://"));
    // Without a scheme QUrl would read "localhost:8080" as scheme "localhost", so one is put in
    // front.
    const QUrl url(hasScheme ? given : QStringLiteral("http://") + given, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("needs host:port or http://host:port");
    } else if (url.scheme() != QLatin1String("http")) {
        *error = QStringLiteral("takes an HTTP proxy only (host:port or http://host:port), not %1://").arg(url.scheme());
    } else if (!url.userInfo().isEmpty() || given.contains(QLatin1Char('@'))) {
        *error = QStringLiteral("with a user name or password is not supported");
    } else if (url.host().contains(QLatin1Char(':'))) {
        *error = QStringLiteral("with an IPv6 address is not supported; use a host name");
    } else if (url.port() <= 0 || !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery()
               || url.hasFragment()) {
        *error = QStringLiteral("needs host:port or http://host:port");
    } else {
        return QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
    }
    return {};
}
