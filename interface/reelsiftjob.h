#pragma once

#include "reelsift_export.h"

#include <QString>

class Reelsiftlib;

// Sets an option of the later jobs of `worker`, parser and download jobs
// alike, until it is set again; workers do not share options. An empty
// `value` clears the option, and the engine's own default applies again.
// Returns false, and changes nothing, for an unknown name, an unusable value
// or a worker that Creat did not make. Call it on the host's thread while the
// worker is idle.
//
//   "js-runtime"  the JavaScript runtime the engine may run for the sites
//                 that need one: "RUNTIME:PATH" or "PATH". RUNTIME is deno,
//                 node, bun or quickjs; without it the program's file name
//                 tells (node, nodejs, deno, bun, quickjs, qjs). PATH must be
//                 an executable file; a relative one is taken from the
//                 current folder at the call.
REELSIFT_EXPORT bool SetJobOption(Reelsiftlib *worker, const QString &name, const QString &value);
