#pragma once

#include "commandline.h"
#include "parserjob.h"

class EngineSession;

// What 'info' and 'get' share about reading the page.

// The parser job's request for the page the options name.
ParserJob::Request parseRequest(const Options &options);

// Why a finished parse gave nothing to work with (it ran out of time, or found
// no video), with the library's log file named; empty when it found videos.
QString parseFailure(const ParserJob &parser, const EngineSession &session, const QString &url);
