#pragma once

#include <QString>

// The library imports its script archive as "./libReelsiftlib.so", so the
// program runs from the library's folder. (The callback library comes with
// the library itself, which records it as needed.)
// Returns an error text, or an empty one when all is in place.
QString enterLibraryFolder();

// The folder of the loaded libReelsiftlib.so, absolute, or empty.
QString libraryFolder();

// The loaded libReelsiftlib.so itself, absolute with links resolved, or empty.
QString libraryFile();

// The file the library reads its script archive from, which it names by a
// path relative to the current folder: libReelsiftlib.so there, absolute.
// After enterLibraryFolder(), the loaded library itself.
QString scriptArchiveFile();
