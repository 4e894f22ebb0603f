#pragma once

#include <QString>

// "DIR/" for any folder, relative ones taken from the current directory.
QString folderText(const QString &folder);

// Where the hosts keep the library's log and the thumbnails unless the user
// says otherwise: below $XDG_STATE_HOME and $XDG_CACHE_HOME.
QString defaultLogFolder();
QString defaultThumbnailsFolder();
