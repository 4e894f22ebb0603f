#pragma once

#include "pythonhost.h"

class QJsonObject;
class QJsonValue;

// The interpreter's object for a JSON value: a dict, list, str, int (a whole
// number), float, bool or None. Null, with the exception pending, when it
// could not be made. Only called while the interpreter's lock is held.
PyRef pythonValue(const QJsonValue &value);

// The keyword arguments that hand a job's engine options to an entry point
// of the script: {"engine_options": {...}}, the dict empty when no option is
// set. Null, with the exception pending, when they could not be made.
PyRef engineOptionsKeywords(const QJsonObject &engineOptions);
