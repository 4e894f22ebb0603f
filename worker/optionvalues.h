#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Readings of the values of job options that a host takes from its user. The
// host kit compiles this file into itself, so that a host refuses the values
// the library refuses; it must not use the library's internals. Each returns
// false for a value it refuses.

// "500K", "2M", "1.5M", "800000": bytes per second, K and M counting 1024.
bool readByteRate(const QString &text, qint64 *bytesPerSecond);

// A whole number from `least` to `most`.
bool readCount(const QString &text, int least, int most, int *count);

// "BROWSER" or "BROWSER:PROFILE": BROWSER one of cookieBrowsers() in any
// case; PROFILE a profile's name or folder.
bool readCookiesBrowser(const QString &text, QString *browser, QString *profile);
QStringList cookieBrowsers();

// "Name: value" of one request header: a name of letters, digits and
// "!#$%&'*+-.^_`|~", a value without line breaks.
bool readHeader(const QString &text, QString *name, QString *value);

// Text for a header value: not empty, without line breaks or other control characters.
bool isHeaderValue(const QString &text);

// "en,de", "all", "en.*", "-live_chat": the subtitle languages, as the
// engine matches them.
bool readSubtitleLanguages(const QString &text, QStringList *languages);
