#pragma once

#include <QString>

// 'reelsift --version', 'reelsift engine' and 'reelsift engine install SOURCE':
// what the library file holds, and putting another engine into it. None of
// them starts the embedded interpreter. Each returns the program's exit status.
int printVersion(const QString &libraryFile);
int printEngine(const QString &libraryFile);
int installEngine(const QString &libraryFile, const QString &source);
