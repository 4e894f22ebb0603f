#pragma once

#include <QString>

// Creates `path` empty, for a program such as ffmpeg to fill: never over a
// file or through a link that is already there. An empty text on success,
// else why not.
QString createExclusiveFile(const QString &path);

// Gives `from` the name `to` unless something has that name already. An
// empty text on success, else why not; `from` stays when it fails.
QString renameWithoutReplacing(const QString &from, const QString &to);
