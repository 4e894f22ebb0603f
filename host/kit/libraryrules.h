#pragma once

#include <QDate>
#include <QString>

// Rules that the library applies itself and that a host has to know to find
// what the library made. Each is tested against the real library.

// The file a download job writes for one stream: FOLDERNAME.ext for a single
// stream, FOLDERNAME0.ext (video) and FOLDERNAME1.ext (audio) for a pair.
// `folder` ends in "/"; `index` is -1 for a single stream.
QString streamFileName(const QString &folder, const QString &name, int index, const QString &ext);

// The record the library's download job keeps beside a file it has started,
// FILE.reelsift-part: it holds a lock on it while the job runs and removes it
// once the file is complete.
QString downloadRecordFile(const QString &file);

// The container a pair is merged into: the video's extension when both
// streams are of the MP4 family or both WebM, else Matroska.
QString mergedExtension(const QString &videoExt, const QString &audioExt);

// The log file of `day` in the folder a worker was made with, spelled as the
// library composes it: it joins folder and name with its own "/" even when
// the folder text already ends in one.
QString logFileName(const QString &logFolder, const QDate &day);

// The file the library's log writes to: the one its first worker opened,
// whatever the date is now; before the first worker, today's file in
// `logFolder`, which the first worker opens.
QString libraryLogFile(const QString &logFolder);

// A title as the user knows it: without the "PT(n)" that the library puts
// before the title of entry n of a playlist.
QString titleWithoutEntryPrefix(const QString &title);
