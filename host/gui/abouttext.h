#pragma once

#include <QString>

// What Help > About says, as plain text: the program's version and those of
// Qt, of the engine packed in `libraryFile` and of the embedded Python.
QString aboutText(const QString &libraryFile);
