#pragma once

#include <QString>

// Log forms of values that may carry secrets. The real values still go to the
// engine; only what the log shows is changed.

// "scheme://user:password@host:port" is logged as "scheme://***@host:port".
QString redactedProxy(const QString &proxy);

// Value of a request header as the log shows it: "***" for headers that carry
// credentials (Cookie, Authorization, Proxy-Authorization).
QString redactedHeaderValue(const QString &name, const QString &value);
