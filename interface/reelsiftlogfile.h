#pragma once

#include "reelsift_export.h"

#include <QString>

// The file that the library's log appends to: the one the first worker of the
// process opened, named after the day it was opened on, however long the
// process has run since. Empty before the first worker, and when the log could
// not open its file. Callable from any thread.
REELSIFT_EXPORT QString ReelsiftLogFilePath();
