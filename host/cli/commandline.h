#pragma once

#include "entrylist.h"

#include <QString>
#include <QStringList>

enum class Command {
    None,
    Info,
    Get,
    Engine,        // print the packed engine's version and origin
    EngineInstall, // put the engine at engineSource into the library file
    EngineUpdate,  // the newest engine of Debian's archive; with engineCheckOnly only say whether there is one
};

// What the user asked for. Folder texts are as given until makePathsAbsolute().
struct Options {
    Command command = Command::None;
    QString url;
    QString proxy;
    QString jsRuntime; // "RUNTIME:PATH", PATH absolute; empty: the engine's default
    QString thumbnailsFolder;
    QString logFolder;
    QString outFolder;
    QString name;
    int format = -1; // -1: let the program choose
    int entry = 0;
    int timeoutSeconds = 120; // how long the page may take to read; 0: no limit
    bool json = false;
    bool noMerge = false;
    bool help = false;
    bool version = false;
    QString engineSource;
    bool engineCheckOnly = false;
    // get: which streams, and what becomes of the file (checked, as typed)
    QString quality;   // best, 2160 ... 180, audio; empty: not given
    QString audio;     // keep, mp3, m4a, opus; empty: the video
    int audioKbps = 0; // 0: the default
    QString subtitles; // "en,de" or "all"; empty: none
    bool embedSubs = false;
    bool embedMetadata = false;
    // get: several downloads
    bool allEntries = false;
    QVector<EntryRange> entries; // --entries; empty: --entry alone
    QString batchFile;           // -a: absolute, or "-" for standard input
    int jobs = 1;                // pages read and downloaded at once
    QString outputTemplate;      // -o; see nametemplate.h
    // The library's job options; paths absolute
    QString cookiesFile;
    QString cookiesBrowser; // BROWSER[:PROFILE]
    QString limitRate;
};

struct CommandLine {
    Options options;
    QString error; // empty when the arguments make sense
};

CommandLine parseCommandLine(const QStringList &arguments);
QString usageText();
