#include "optionvalues.h"

#include <QRegularExpression>

#include <cmath>

bool readByteRate(const QString &text, qint64 *bytesPerSecond)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*([kKmM]?)(?:i?[bB])?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QString unit = match.captured(2).toUpper();
    const double scale = unit == QLatin1String("K") ? 1024.0 : unit == QLatin1String("M") ? 1024.0 * 1024.0 : 1.0;
    const double bytes = std::floor(match.captured(1).toDouble() * scale);
    if (!(bytes >= 1) || bytes > 1e15)
        return false;
    *bytesPerSecond = static_cast<qint64>(bytes);
    return true;
}

bool readCount(const QString &text, int least, int most, int *count)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < least || value > most)
        return false;
    *count = value;
    return true;
}

QStringList cookieBrowsers()
{
    return {QStringLiteral("firefox"), QStringLiteral("chromium"), QStringLiteral("chrome"),
            QStringLiteral("brave"),   QStringLiteral("edge"),     QStringLiteral("opera"),
            QStringLiteral("vivaldi")};
}

bool readCookiesBrowser(const QString &text, QString *browser, QString *profile)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString name = (colon < 0 ? text : text.left(colon)).trimmed().toLower();
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    if (!cookieBrowsers().contains(name) || (colon >= 0 && (rest.isEmpty() || !isHeaderValue(rest))))
        return false;
    *browser = name;
    *profile = rest;
    return true;
}

bool isHeaderValue(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool readHeader(const QString &text, QString *name, QString *value)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$%&'*+.^_`|~-]+$"));
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString headerName = text.left(colon);
    const QString headerValue = text.mid(colon + 1).trimmed();
    if (!token.match(headerName).hasMatch() || !isHeaderValue(headerValue))
        return false;
    *name = headerName;
    *value = headerValue;
    return true;
}

bool readSubtitleLanguages(const QString &text, QStringList *languages)
{
    static const QRegularExpression language(QStringLiteral("^-?[A-Za-z0-9_.*+?-]+$"));
    QStringList read;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (!language.match(trimmed).hasMatch())
            return false;
        read.append(trimmed);
    }
    *languages = read;
    return !read.isEmpty();
}
