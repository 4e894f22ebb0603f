#pragma once

#include "commandline.h"
#include "parserjob.h"

class EngineSession;

// What 'info' and 'get' share about reading the page.

// The library's job options the command line sets, for every job alike.
JobSettings jobSettings(const Options &options);

// The parser job's request for the page at `url`.
ParserJob::Request parseRequest(const Options &options, const QString &url);

// The job's reason, and when the server refused us and no cookies were
// given, that a login may be needed.
QString reasonWithLoginHint(const JobOutcome &outcome, const QString &reason, const Options &options);

// Why a finished parse gave nothing to work with (it ran out of time, or found
// no video), with the library's log file named; empty when it found videos.
QString parseFailure(const ParserJob &parser, const EngineSession &session, const Options &options,
                     const QString &url);
// The same for a summary that names the page: the reason alone.
QString shortParseFailure(const ParserJob &parser, const Options &options);
