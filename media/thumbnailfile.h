#pragma once

#include <QByteArray>
#include <QString>

// Makes `path` a regular file holding exactly `bytes`, or leaves it as it was.
// The bytes go to a new file of a unique name in the same folder, created
// without following links, written, flushed to disk and then renamed over
// `path`, so that whoever opens `path` sees either the earlier file or the
// whole new one. A link at `path` is replaced, never followed. On any failure
// (a full disk, a file size limit, a missing folder) the new file is removed
// and false is returned.
bool replaceFileWhole(const QString &path, const QByteArray &bytes);

// Removes whatever `path` names, a link itself rather than its target.
void removeFileEntry(const QString &path);
