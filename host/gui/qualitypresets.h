#pragma once

#include "audioextraction.h"
#include "renditionchoice.h"

#include <QList>
#include <QString>

#include <optional>

// The choices of the window's Quality box: the best rendition, the largest
// frame up to a height, the audio alone as the site has it or in one of three
// formats, or the rows
// selected in the rendition table. Each has a key, kept in the settings.
struct QualityPreset {
    QString key;
    QString label;
};

extern const QString kTablePreset;
extern const QString kBestPreset;

// In the box's order.
const QList<QualityPreset> &qualityPresets();
bool isQualityPreset(const QString &key);

// The audio file a preset makes; none for the others.
std::optional<AudioTarget> presetAudio(const QString &key);

// What a preset other than the table's picks from the record, as `reelsift
// get` picks for --quality and --audio. Null with `error` set when nothing fits.
std::optional<Rendition> presetRendition(const QString &key, const VideoRecord &record, QString *error);
