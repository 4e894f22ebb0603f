/*
 * Works out the names and choices that the library makes for itself. These are text rules that
 * touch no file; libraryLogFile alone asks the library for its current state.
 */
#include "libraryrules.h"

#include "reelsiftlogfile.h"

#include <QRegularExpression>
#include <QStringList>

QString streamFileName(const QString &folder, const QString &name, int index, const QString &ext)
{
    // Index 0 with "/v/", "clip" and "mp4" gives "/v/clip0.mp4"; a negative index leaves the
    // number out.
    const QString number = index < 0 ? QString() : QString::number(index);
    return folder + name + number + QLatin1Char('.') + ext;
}

QString downloadRecordFile(const QString &file)
{
    return file + QLatin1String(REELSIFT_RECORD_SUFFIX);
}

QString mergedExtension(const QString &videoExt, const QString &audioExt)
{
    static const QStringList mp4Family{QStringLiteral("mp3"), QStringLiteral("mp4"),  QStringLiteral("m4a"),
                                       QStringLiteral("m4p"), QStringLiteral("m4b"),  QStringLiteral("m4r"),
                                       QStringLiteral("m4v"), QStringLiteral("ismv"), QStringLiteral("isma")};
    // mp4 with m4a stays mp4, while mp4 with webm becomes mkv. The comparison is exact, so
    // extensions come in lower case and without a dot.
    if (mp4Family.contains(videoExt) && mp4Family.contains(audioExt))
        return videoExt;
    if (videoExt == QLatin1String("webm") && audioExt == QLatin1String("webm"))
        return videoExt;
    return QStringLiteral("mkv");
}

QString logFileName(const QString &logFolder, const QDate &day)
{
    // Both texts go into one arg call, so a "%2" in the folder's name is not taken for a marker.
    return QStringLiteral("%1/%2_Reelsiftlib.log").arg(logFolder, day.toString(QStringLiteral("yyyy_MM_dd")));
}

QString libraryLogFile(const QString &logFolder)
{
    const QString opened = ReelsiftLogFilePath();
    return opened.isEmpty() ? logFileName(logFolder, QDate::currentDate()) : opened;
}

QString titleWithoutEntryPrefix(const QString &title)
{
    // The anchor limits this to the start: "PT(3)Song PT(4)" becomes "Song PT(4)".
    static const QRegularExpression prefix(QStringLiteral("^PT\\(\\d+\\)"));
    return QString(title).remove(prefix);
}
