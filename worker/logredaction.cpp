#include "logredaction.h"

QString redactedProxy(const QString &proxy)
{
    const int at = proxy.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return proxy;
    const int scheme = proxy.indexOf(QLatin1String("://"));
    const int userStart = (scheme >= 0 && scheme < at) ? scheme + 3 : 0;
    return proxy.left(userStart) + QLatin1String("***") + proxy.mid(at);
}

QString redactedHeaderValue(const QString &name, const QString &value)
{
    static const char *const secretHeaders[] = {"Cookie", "Authorization", "Proxy-Authorization"};
    for (const char *secret : secretHeaders) {
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return QStringLiteral("***");
    }
    return value;
}
