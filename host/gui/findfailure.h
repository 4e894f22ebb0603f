#pragma once

#include <QString>

class EngineSession;
class ParserJob;

// What the window says of a find of `address` that ended without videos:
// the time limit's message, or that no video was found with the library's
// reason, led by a login hint where the site refused; with the log file's
// path.
QString findFailureMessage(const EngineSession &session, const ParserJob &job, const QString &address);
