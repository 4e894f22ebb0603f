#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

QJsonObject testSite()
{
    const QString dir = qEnvironmentVariable("REELSIFT_TEST_SITE");
    const QJsonObject site = QJsonDocument::fromJson(readWholeFile(dir + QStringLiteral("/site.json"))).object();
    EXPECT_FALSE(site.isEmpty()) << "test site not running; description expected in " << dir.toStdString();
    return site;
}

QString siteValue(const QString &key)
{
    return testSite().value(key).toString();
}

QString siteUrl(const QString &path)
{
    return siteValue(QStringLiteral("base")) + path;
}

QString sitePage(const char *key)
{
    return siteUrl(siteValue(QString::fromLatin1(key)));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
