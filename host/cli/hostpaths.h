#pragma once

#include "hostfolders.h"

struct Options;

// Turns the folders the user gave into absolute folder texts ending in "/"
// and fills in the defaults. Must run before the current directory changes.
void makePathsAbsolute(Options &options);
