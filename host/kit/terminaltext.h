#pragma once

#include <QString>

// Untrusted text (a title, a label, an address, an engine's message) as the
// program prints it: every control character, which a terminal would obey
// (ESC sequences that set the window title or clear the screen, carriage
// returns and backspaces that overwrite what came before, bidirectional
// overrides that reorder it), is shown as an escape such as "\x1b" or
// "\u202e". A backslash stays as it is.
QString printableText(const QString &text);
