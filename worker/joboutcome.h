#pragma once

#include "reelsiftjob.h"

// The outcome of the job that just ended on this thread, as the script noted
// it: the first failure the engine reported or the exception that ended the
// job. JobError::None when the script noted none or cannot be asked. Call
// it with the interpreter's lock held, after the job's script call.
JobOutcome takeScriptOutcome();

// The outcome for the script's kind of failure ("http", "network", ...),
// the server's status and the message that reported it; the reason is the
// message said in one line.
JobOutcome scriptOutcome(const QString &kind, qint32 httpStatus, const QString &message);
