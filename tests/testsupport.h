#pragma once

#include <QJsonObject>
#include <QString>

// The test site started by the "site" fixture: its description file, written by
// tests/site/testsite.py. Fails the calling test when the site is not running.
QJsonObject testSite();
QString siteUrl(const QString &path);
QString siteValue(const QString &key);
// The full address of the site path stored under `key`, e.g. "html5".
QString sitePage(const char *key);

// Text of a whole file, or empty when it cannot be read.
QByteArray readWholeFile(const QString &path);
