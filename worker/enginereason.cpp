#include "enginereason.h"

#include <QRegularExpression>

namespace {

// Cuts `text` where the first of `markers` begins.
QString cutAtAny(QString text, std::initializer_list<const char *> markers)
{
    for (const char *marker : markers) {
        const int at = text.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.truncate(at);
    }
    return text;
}

// The message without the engine's prefixes, advice and technical tail, on one line.
QString plainMessage(const QString &error)
{
    static const QRegularExpression errorPrefix(QStringLiteral("^\\s*ERROR:\\s*"));
    static const QRegularExpression extractorPrefix(QStringLiteral("^\\[[^\\]\\n]*\\]\\s*(\\S+:\\s)?"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = error;
    text.remove(errorPrefix);
    text.remove(extractorPrefix);
    text = cutAtAny(text, {" (caused by ", "; please report this issue", "please report this issue",
                           "Confirm you are on the latest version", " Set --default-search", "; see  https://",
                           "; see https://"});
    text.replace(spaces, QStringLiteral(" "));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(';')) || text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text.trimmed();
}

struct Rule {
    const char *pattern;
    const char *reason; // %1, %2: the pattern's captures; empty: no reason to add
};

// Known causes, first match wins; matched against the whole message.
const Rule kRules[] = {
    // The interpreter reads the parts of the script and the engine from the
    // library file as a job first needs them, at the places the file had
    // when the program started.
    {"ZipImportError|bad local file header",
     "the library file changed while the program ran: start the program again"},
    {"redirect error that would lead to an infinite loop|redirect loop", "the address redirects in a loop"},
    {"HTTP Error (\\d{3}): ([^(\\n]*?)\\s*(?:\\(|$|\\n)", "the server answered HTTP %1 %2"},
    {"timed? ?out", "the server did not answer in time"},
    {"Connection refused", "the connection was refused"},
    {"Name or service not known|Temporary failure in name resolution|No address associated with hostname"
     "|nodename nor servname|getaddrinfo failed|Errno -[235]\\]",
     "the host name was not found"},
    {"Connection reset by peer", "the server closed the connection"},
    {"Remote end closed connection|RemoteDisconnected|IncompleteRead", "the server ended the transfer early"},
    {"Network is unreachable|No route to host", "the network is unreachable"},
    {"is not a valid URL", "this is not a web address (http://... or https://...)"},
    // "no video found" says it all.
    {"Unsupported URL", ""},
    {"Unable to connect to proxy|Tunnel connection failed|ProxyError", "the proxy did not carry the request"},
};

} // namespace

QString engineReason(const QString &error)
{
    for (const Rule &rule : kRules) {
        const QRegularExpression pattern(QString::fromLatin1(rule.pattern), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(error);
        if (!match.hasMatch())
            continue;
        QString reason = QString::fromLatin1(rule.reason);
        for (int n = 1; n <= pattern.captureCount(); ++n)
            reason = reason.arg(match.captured(n).trimmed());
        return reason.trimmed();
    }
    return plainMessage(error);
}
