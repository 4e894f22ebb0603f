#pragma once

#include "reelsiftjob.h"

#include <QString>

// For a job the site refused with 401 or 403: that a login may be needed and
// where the site's cookies are given, as a clause to add to the job's reason
// ("the site may need a login: ..."). Empty for any other outcome.
QString loginHint(const JobOutcome &outcome);

// The same as a sentence to lead a message ("The site may need ... . ").
QString loginHintSentence(const JobOutcome &outcome);
