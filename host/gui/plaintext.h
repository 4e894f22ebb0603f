#pragma once

#include <QString>

// What pages, servers and the engine say is shown as it is, never as markup:
// a title may hold tags that load local files or widen the window.

// A tool tip that shows `text` as it is. Qt takes a tool tip for rich text
// whenever it looks like markup, so the text goes escaped into a paragraph
// that keeps its spaces and line breaks.
QString plainToolTip(const QString &text);

// `text` on one line: line and paragraph breaks, tabs and other control
// characters become spaces, so that a title keeps to the lines a list gives it.
QString oneLine(QString text);
