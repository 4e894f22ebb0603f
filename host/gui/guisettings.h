#pragma once

#include "audioextraction.h"
#include "hostfolders.h"
#include "jobsettings.h"

#include <QDateTime>
#include <QString>

// How many downloads may run at once.
constexpr int MinParallelDownloads = 1;
constexpr int MaxParallelDownloads = 16;

// What the desktop program remembers between runs (QSettings).
struct GuiSettings {
    QString proxy;            // "host:port", empty for none
    QString thumbnailsFolder; // ends in "/"
    QString logFolder;        // ends in "/"; read once at start
    QString ffmpeg;           // the program that merges a pair
    QString jsRuntime;        // "RUNTIME:PATH" for the engine; empty: its own choice
    QString destination;      // the download folder, ends in "/"; the window's Folder field shows it too
    QString nameTemplate = QStringLiteral("{title}"); // a download's file name; see nametemplate.h
    QString cookiesFile;      // an absolute cookies.txt; empty for none
    QString cookiesBrowser;   // "BROWSER" or "BROWSER:PROFILE"; empty for none
    QString limitRate;        // bytes a second, "500K"; empty for no limit
    QString qualityPreset = QStringLiteral("best"); // the Quality box's last choice
    bool showDetails = false; // the renditions' table is shown
    int audioKbps = DefaultAudioKbps; // an audio file's bit rate when it is converted
    bool embedSubtitles = false;      // the ticked subtitles go into the file too
    bool embedMetadata = false;       // title, uploader and cover go into the file
    int parallelDownloads = 2;
    bool checkEngineAtStart = false; // ask Debian's archive for a newer engine
    QDateTime lastEngineCheck;       // when the program last asked at start; invalid for never
    QString theme = QStringLiteral("system"); // one of themeNames(), see theme.h
};

// Where downloads go unless the user says otherwise.
QString defaultDownloadFolder();

GuiSettings loadSettings();
void saveSettings(const GuiSettings &settings);

// What every job of the program is given: the runtime and the set options.
JobSettings jobSettings(const GuiSettings &settings);
