#pragma once

#include <QString>

// A title made usable as a file name: no "/", no control characters nor
// characters that reorder text, short enough for the stream index and
// extension that follow, never empty.
QString safeFileName(const QString &title);
