#pragma once

#include <QString>

struct Options;

// Turns the folders the user gave into absolute folder texts ending in "/"
// and fills in the defaults. Must run before the current directory changes.
void makePathsAbsolute(Options &options);

// "DIR/" for any folder, relative ones taken from the current directory.
QString folderText(const QString &folder);

QString defaultLogFolder();
QString defaultThumbnailsFolder();
