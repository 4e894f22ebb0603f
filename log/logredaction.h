#pragma once

#include <QString>

// Shown forms of values that may carry secrets: what the library's log and
// the command-line host's messages show instead of the real value. The real
// values still go to the engine; only what is shown is changed. The host
// compiles this file into itself, so it must not use the library's internals.

// "scheme://user:password@host:port" is shown as "scheme://***@host:port".
QString redactedProxy(const QString &proxy);

// Whether a request header of this name carries credentials: Cookie,
// Set-Cookie, Authorization, Proxy-Authorization, X-Api-Key, names ending in
// "-Token" or "-Key", names holding "Auth", "Cookie", "Secret", "Password" or
// "Session".
bool isSecretHeaderName(const QString &name);

// Value of a request header as shown: "***" for headers that carry
// credentials, the value with its addresses redacted (Referer, Origin, ...)
// for the others.
QString redactedHeaderValue(const QString &name, const QString &value);

// Whether a query or fragment parameter of this name carries a secret: token,
// key, signature, sig, auth, password, session and the like, in any case and
// spelling ("access_token", "X-Amz-Signature", "apiKey").
bool isSecretParameterName(const QString &name);

// One address as shown: its user name and password become "***", and so does
// the value of every secret parameter of its query and fragment. A text
// without "scheme://" is read as an address without scheme.
QString redactedAddress(const QString &address);

// A free text (a message, an engine's line) with every "scheme://..." address
// in it redacted as redactedAddress() does.
QString redactedAddresses(const QString &text);
