#pragma once

#include "renditionchoice.h"

class QTableWidget;

// The renditions of one video, one row each in the record's order: label,
// container, kind, size, height x width. The rows of the kit's choice are
// marked and selected.
void showRenditions(QTableWidget *table, const VideoRecord &record);

// Selects the rows of `rendition` (one, or a pair's two) alone.
void selectRendition(QTableWidget *table, const VideoRecord &record, const Rendition &rendition);

// What the selected rows make: one rendition, or a video-only and an
// audio-only one as a pair. Null when the selection makes neither.
std::optional<Rendition> selectedRendition(const QTableWidget *table, const VideoRecord &record);
