#pragma once

#include <QString>

// 'reelsift --version', 'reelsift engine', 'reelsift engine install SOURCE' and
// 'reelsift engine update [--check]': what the library file holds, putting
// another engine into it, and keeping it current from Debian's archive. None
// of them starts the embedded interpreter. Each returns the program's exit
// status.
int printVersion(const QString &libraryFile);
int printEngine(const QString &libraryFile);
int installEngine(const QString &libraryFile, const QString &source);
int updateEngine(const QString &libraryFile, bool checkOnly);
