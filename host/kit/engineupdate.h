#pragma once

#include <QString>

// Putting another engine into a library file, and keeping it current from
// Debian's archive. Each call blocks until its outside program ends (the
// archive builder or the fetch), so a window runs them off its own thread; none
// starts the embedded interpreter. A failure leaves the library file as it was.

// The folder of the program's own helpers: the archive builder and the fetch,
// installed in the data folder and in the build tree by the same path relative
// to the program's folder.
QString engineToolsFolder();

struct EngineInstallResult {
    bool ok = false;
    QString before; // "yt-dlp 2025.04.30 (folder ...)": what the file held
    QString after;  // the same of what it holds now
    QString error;  // one line when !ok
};

// Builds an archive from `source` (a folder holding the yt_dlp package, a
// wheel or the single-file zip program), checks it in a fresh process and
// renames the new library file over the old one; then the embed index is
// rebuilt, the origin rewritten and the installed cache file beside the
// library made for the new engine (where it cannot be, the user's own cache
// file serves).
EngineInstallResult replaceEngine(const QString &libraryFile, const QString &source);

struct EngineCheckResult {
    QString packed; // the version inside the library: "2025.04.30"
    QString newest; // the newest version the archive offers: "2026.12.06"
    QString suite;  // and the suite that offers it: "stable-backports"
    QString error;  // one line when the archive could not be asked
    bool updateAvailable() const;
};

// Asks Debian's archive for its newest yt-dlp; changes nothing.
EngineCheckResult checkEngine(const QString &libraryFile);

// Why the user cannot replace `libraryFile`, naming it and what to do; empty
// when they can.
QString engineUpdateRefusal(const QString &libraryFile);

// Fetches the newest engine into the user's cache and installs it. `check`
// is the result of checkEngine made just before.
EngineInstallResult updateEngineFromArchive(const QString &libraryFile, const EngineCheckResult &check);
