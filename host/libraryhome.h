#pragma once

#include <QString>

// The library imports its script archive as "./libReelsiftlib.so" and loads
// its callback library by bare name, so the program runs from the library's
// folder and has loaded the callback library from there beforehand.
// Returns an error text, or an empty one when all is in place.
QString enterLibraryFolder();

// The folder of the loaded libReelsiftlib.so, absolute, or empty.
QString libraryFolder();

// The loaded libReelsiftlib.so itself, absolute with links resolved, or empty.
QString libraryFile();
