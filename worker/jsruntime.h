#pragma once

#include <QString>

class QDir;

// The JavaScript runtime that a job lets the engine run: the engine's key for
// it and the program. The host kit compiles this file into itself, so that a
// host refuses the values the library refuses; it must not use the library's
// internals.
struct JsRuntime {
    QString key;  // "deno", "node", "bun" or "quickjs"
    QString path; // absolute, an executable file when read
};

// Reads "RUNTIME:PATH" or "PATH". RUNTIME is one of the keys above, in any
// case; without it the key comes from the program's file name: node or
// nodejs, deno, bun, quickjs or qjs. A relative PATH is taken from `base`.
// Text before the first ':' that holds a '/' is part of PATH. On refusal the
// record is empty and `error` says why, as the end of a sentence about the
// runtime ("is not an executable file: /x"); otherwise `error` is cleared.
JsRuntime readJsRuntime(const QString &text, const QDir &base, QString *error);

// The record as readJsRuntime reads it back: "RUNTIME:PATH".
QString jsRuntimeText(const JsRuntime &runtime);
