/*
 * Turns the options into a parser request and a finished parse into words for the user. Both
 * failure texts take their reason from reasonWithLoginHint(), so the login advice is the same in
 * the long and the short form.
 */
#include "pageparse.h"

#include "enginesession.h"

JobSettings jobSettings(const Options &options)
{
    JobSettings settings{options.jsRuntime, {}};
    const QVector<JobOption> wanted{{QStringLiteral("cookies-file"), options.cookiesFile},
                                    {QStringLiteral("cookies-from-browser"), options.cookiesBrowser},
                                    {QStringLiteral("limit-rate"), options.limitRate}};
    for (const JobOption &option : wanted) {
        // An option that is not set is left out rather than passed on with an empty value.
        if (!option.value.isEmpty())
            settings.options << option;
    }
    return settings;
}

ParserJob::Request parseRequest(const Options &options, const QString &url)
{
    return {url, options.proxy, options.thumbnailsFolder, options.timeoutSeconds, jobSettings(options)};
}

QString reasonWithLoginHint(const JobOutcome &outcome, const QString &reason, const Options &options)
{
    // The status counts only when the error is HttpStatus, while LoginRequired is enough on its
    // own. With either cookie option set, the reason stays without the hint.
    const bool forbidden = outcome.httpStatus == 401 || outcome.httpStatus == 403;
    const bool refused = outcome.error == JobError::LoginRequired || (outcome.error == JobError::HttpStatus && forbidden);
    if (!refused || !options.cookiesFile.isEmpty() || !options.cookiesBrowser.isEmpty())
        return reason;
    const QString hint = QStringLiteral("the page may need a login (--cookies or --cookies-from-browser)");
    return reason.isEmpty() ? hint : reason + QStringLiteral("; ") + hint;
}

QString parseFailure(const ParserJob &parser, const EngineSession &session, const Options &options,
                     const QString &url)
{
    // Records win over a timeout: videos found before the time ran out are still used.
    if (!parser.records().isEmpty())
        return {};
    if (parser.timedOut())
        return session.withLogFile(parser.timeoutMessage() + QStringLiteral(" (see --timeout)"));
    return session.withLogFile(QStringLiteral("no video found at %1").arg(url),
                               reasonWithLoginHint(parser.outcome(), parser.failureReason(), options));
}

// Does not look at the records, so call it only after parseFailure() gave a text; otherwise it
// would report a failure for a page that has videos.
QString shortParseFailure(const ParserJob &parser, const Options &options)
{
    if (parser.timedOut())
        return parser.timeoutMessage();
    const QString reason = reasonWithLoginHint(parser.outcome(), parser.failureReason(), options);
    return reason.isEmpty() ? QStringLiteral("no video found") : QStringLiteral("no video found: ") + reason;
}
