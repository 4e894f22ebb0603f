#include "pageparse.h"

#include "enginesession.h"

ParserJob::Request parseRequest(const Options &options)
{
    return {options.url, options.proxy, options.thumbnailsFolder, options.timeoutSeconds, {options.jsRuntime}};
}

QString parseFailure(const ParserJob &parser, const EngineSession &session, const QString &url)
{
    if (!parser.records().isEmpty())
        return {};
    if (parser.timedOut())
        return session.withLogFile(parser.timeoutMessage() + QStringLiteral(" (see --timeout)"));
    return session.withLogFile(QStringLiteral("no video found at %1").arg(url), parser.failureReason());
}
