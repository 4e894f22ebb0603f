#pragma once

#include "hostfolders.h"

#include <QString>

// What the desktop program remembers between runs (QSettings).
struct GuiSettings {
    QString proxy;            // "host:port", empty for none
    QString thumbnailsFolder; // ends in "/"
    QString logFolder;        // ends in "/"; read once at start
    QString ffmpeg;           // the program that merges a pair
    QString jsRuntime;        // "RUNTIME:PATH" for the engine; empty: its own choice
    QString destination;      // the last download folder
    int parallelDownloads = 2;
};

GuiSettings loadSettings();
void saveSettings(const GuiSettings &settings);
