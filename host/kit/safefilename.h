#pragma once

#include <QString>

// A title, or a name the user gave, made usable as a file name: no "/", no
// control characters nor characters that reorder text, cut at a character to
// leave room for what follows it in the file names of a download, never empty.
QString safeFileName(const QString &title);
