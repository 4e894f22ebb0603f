#include "logredaction.h"

#include <QUrl>

namespace {

const QLatin1String kHidden("***");

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

bool isAnyOf(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text == QLatin1String(word))
            return true;
    }
    return false;
}

// Lower-case letters and digits only: "X-Amz-Signature" reads "xamzsignature".
QString normalizedName(const QString &name)
{
    QString text;
    for (const QChar c : name.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            text += c;
    }
    return text;
}

// "a=1&token=x;b" with the values of secret parameters hidden.
QString redactedParameters(const QString &parameters)
{
    QString shown;
    int start = 0;
    while (start <= parameters.size()) {
        int end = start;
        while (end < parameters.size() && parameters.at(end) != QLatin1Char('&') && parameters.at(end) != QLatin1Char(';'))
            ++end;
        const QString parameter = parameters.mid(start, end - start);
        const int equals = parameter.indexOf(QLatin1Char('='));
        const QString name = equals > 0 ? QUrl::fromPercentEncoding(parameter.left(equals).toUtf8()) : QString();
        shown += equals > 0 && isSecretParameterName(name) ? parameter.left(equals + 1) + kHidden : parameter;
        if (end < parameters.size())
            shown += parameters.at(end);
        start = end + 1;
    }
    return shown;
}

bool isSchemeCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Where an address inside a free text ends.
bool endsAddress(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('"') || c == QLatin1Char('\'')
        || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('`');
}

} // namespace

QString redactedProxy(const QString &proxy)
{
    const int at = proxy.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return proxy;
    const int scheme = proxy.indexOf(QLatin1String("://"));
    const int userStart = (scheme >= 0 && scheme < at) ? scheme + 3 : 0;
    return proxy.left(userStart) + kHidden + proxy.mid(at);
}

bool isSecretHeaderName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    return isAnyOf(lower, {"cookie", "set-cookie", "authorization", "proxy-authorization", "x-api-key"})
        || lower.endsWith(QLatin1String("-token")) || lower.endsWith(QLatin1String("_token"))
        || lower.endsWith(QLatin1String("-key")) || lower.endsWith(QLatin1String("_key"))
        || containsAny(lower, {"auth", "cookie", "secret", "password", "session"});
}

QString redactedHeaderValue(const QString &name, const QString &value)
{
    return isSecretHeaderName(name) ? QString(kHidden) : redactedAddresses(value);
}

bool isSecretParameterName(const QString &name)
{
    const QString word = normalizedName(name);
    return isAnyOf(word, {"key", "sig", "sid", "pass", "pwd", "jwt", "hmac", "otp"})
        || word.endsWith(QLatin1String("key")) || word.endsWith(QLatin1String("sig"))
        || containsAny(word, {"token", "secret", "passw", "signature", "session", "auth", "credential", "cookie"});
}

QString redactedAddress(const QString &address)
{
    const int schemeEnd = address.indexOf(QLatin1String("://"));
    const int authorityStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    int authorityEnd = authorityStart;
    while (authorityEnd < address.size() && !QStringLiteral("/?#").contains(address.at(authorityEnd)))
        ++authorityEnd;

    const QString authority = address.mid(authorityStart, authorityEnd - authorityStart);
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    QString shown = address.left(authorityStart) + (at >= 0 ? kHidden + authority.mid(at) : authority);

    const QString rest = address.mid(authorityEnd);
    const int fragment = rest.indexOf(QLatin1Char('#'));
    int query = rest.indexOf(QLatin1Char('?'));
    if (fragment >= 0 && query > fragment)
        query = -1;
    const int pathEnd = query >= 0 ? query : (fragment >= 0 ? fragment : rest.size());
    shown += rest.left(pathEnd);
    if (query >= 0) {
        const int queryEnd = fragment >= 0 ? fragment : rest.size();
        shown += QLatin1Char('?') + redactedParameters(rest.mid(query + 1, queryEnd - query - 1));
    }
    if (fragment >= 0)
        shown += QLatin1Char('#') + redactedParameters(rest.mid(fragment + 1));
    return shown;
}

QString redactedAddresses(const QString &text)
{
    QString shown;
    int copied = 0;
    for (int mark = text.indexOf(QLatin1String("://")); mark >= 0; mark = text.indexOf(QLatin1String("://"), mark + 3)) {
        if (mark < copied)
            continue;
        int start = mark;
        while (start > copied && isSchemeCharacter(text.at(start - 1)))
            --start;
        // A scheme begins with a letter.
        while (start < mark && !text.at(start).isLetter())
            ++start;
        if (start == mark)
            continue;
        int end = mark + 3;
        while (end < text.size() && !endsAddress(text.at(end)))
            ++end;
        // Punctuation that ends a sentence or a bracket is the text's, not the address's.
        while (end > mark + 3 && QStringLiteral(".,:;!?)]}").contains(text.at(end - 1)))
            --end;
        shown += text.mid(copied, start - copied) + redactedAddress(text.mid(start, end - start));
        copied = end;
    }
    return shown + text.mid(copied);
}
