#pragma once

#include "reelsift_export.h"

// Loads the script, the engine and its URL patterns on a background thread,
// so that the host's first parser job costs what a later one does. Call it
// after InitLizePython, on the same thread, when the host stays up long
// before its first job; a second call does nothing. Jobs may start at any
// time: they wait for whatever part of the loading they need. FinalizePython
// waits for the loading to end.
REELSIFT_EXPORT void WarmUpPython();
