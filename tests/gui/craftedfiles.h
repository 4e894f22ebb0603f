#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Files and pages the GUI tests make for themselves.

// Markup that a page may put into a title or a server into its reason
// phrase: a picture from the local disk, a table far wider than any screen,
// bold type. No "(", which would end a reason phrase in the engine's error.
QString hostileMarkup(const QString &localPicture);

// A web page that shows `videos` (addresses of a video and its poster, the
// poster possibly empty) under `title`, which may hold any text.
QByteArray videoPage(const QString &title, const QList<QPair<QString, QString>> &videos);

// A JPEG of `width` x `height` pixels of one colour: some KiB that decode
// to many MiB.
QByteArray plainJpeg(int width, int height);

// The library file `library` as a new build of it looks to the interpreter:
// its script archive `gap` bytes further on. Empty when it ends in no archive.
QByteArray withArchiveMoved(const QByteArray &library, int gap);
