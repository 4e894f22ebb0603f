#pragma once

#include <QJsonObject>
#include <QString>

// The test site started by the "site" fixture: its description file, written by
// tests/site/testsite.py. Fails the calling test when the site is not running.
QJsonObject testSite();
QString siteUrl(const QString &path);
QString siteValue(const QString &key);

// Text of a whole file, or empty when it cannot be read.
QByteArray readWholeFile(const QString &path);
