/*
 * Carries the settings between QSettings and GuiSettings, and picks from them what a job is given.
 * Stored values are checked on loading: a missing one gets its default, and a template, preset,
 * bit rate, download count or theme that does not fit is replaced. Saving writes the values as
 * they come. Loading and saving must use the same key names, or a setting is lost at the next
 * start.
 */
#include "guisettings.h"

#include "nametemplate.h"
#include "qualitypresets.h"
#include "theme.h"

#include <QSettings>
#include <QStandardPaths>

QString defaultDownloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

GuiSettings loadSettings()
{
    // The default constructor finds its storage by the application's organization and name, so
    // these must be set before.
    QSettings store;
    GuiSettings s;
    s.proxy = store.value(QStringLiteral("proxy")).toString();
    // The default passes through folderText as well, so a stored and a default folder have the
    // same form.
    s.thumbnailsFolder =
        folderText(store.value(QStringLiteral("thumbnailsFolder"), defaultThumbnailsFolder()).toString());
    s.logFolder = folderText(store.value(QStringLiteral("logFolder"), defaultLogFolder()).toString());
    // The program found on the PATH counts only while nothing is stored: a stored empty text stays
    // empty.
    s.ffmpeg = store.value(QStringLiteral("ffmpeg"), QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))).toString();
    s.jsRuntime = store.value(QStringLiteral("jsRuntime")).toString();
    s.destination = folderText(store.value(QStringLiteral("destination"), defaultDownloadFolder()).toString());
    s.nameTemplate = store.value(QStringLiteral("nameTemplate"), s.nameTemplate).toString();
    // A stored template the program cannot use is the default.
    if (!checkNameTemplate(s.nameTemplate).isEmpty())
        s.nameTemplate = GuiSettings().nameTemplate;
    s.cookiesFile = store.value(QStringLiteral("cookiesFile")).toString();
    s.cookiesBrowser = store.value(QStringLiteral("cookiesBrowser")).toString();
    s.limitRate = store.value(QStringLiteral("limitRate")).toString();
    s.qualityPreset = store.value(QStringLiteral("qualityPreset"), kBestPreset).toString();
    if (!isQualityPreset(s.qualityPreset))
        s.qualityPreset = kBestPreset;
    s.showDetails = store.value(QStringLiteral("showDetails"), false).toBool();
    // Read as text by the audio rate parser; a negative result marks a value it refuses.
    s.audioKbps = readAudioKbps(store.value(QStringLiteral("audioKbps"), DefaultAudioKbps).toString());
    if (s.audioKbps < 0)
        s.audioKbps = DefaultAudioKbps;
    s.embedSubtitles = store.value(QStringLiteral("embedSubtitles"), false).toBool();
    s.embedMetadata = store.value(QStringLiteral("embedMetadata"), false).toBool();
    // A missing value gives 2. A text that is no number becomes 0 and is raised to 1, and 40 is
    // lowered to 16.
    s.parallelDownloads = qBound(MinParallelDownloads, store.value(QStringLiteral("parallelDownloads"), 2).toInt(),
                                 MaxParallelDownloads);
    s.checkEngineAtStart = store.value(QStringLiteral("checkEngineAtStart"), false).toBool();
    // A missing or unreadable time becomes an invalid one, which engineCheckDue takes as a reason
    // to check.
    s.lastEngineCheck =
        QDateTime::fromString(store.value(QStringLiteral("lastEngineCheck")).toString(), Qt::ISODateWithMs);
    s.theme = store.value(QStringLiteral("theme"), s.theme).toString();
    // s.theme already holds the stored text here, so the default has to come from a fresh
    // GuiSettings.
    if (!themeNames().contains(s.theme))
        s.theme = GuiSettings().theme;
    return s;
}

void saveSettings(const GuiSettings &s)
{
    QSettings store;
    store.setValue(QStringLiteral("proxy"), s.proxy);
    store.setValue(QStringLiteral("thumbnailsFolder"), s.thumbnailsFolder);
    store.setValue(QStringLiteral("logFolder"), s.logFolder);
    store.setValue(QStringLiteral("ffmpeg"), s.ffmpeg);
    store.setValue(QStringLiteral("jsRuntime"), s.jsRuntime);
    store.setValue(QStringLiteral("destination"), s.destination);
    store.setValue(QStringLiteral("nameTemplate"), s.nameTemplate);
    store.setValue(QStringLiteral("cookiesFile"), s.cookiesFile);
    store.setValue(QStringLiteral("cookiesBrowser"), s.cookiesBrowser);
    store.setValue(QStringLiteral("limitRate"), s.limitRate);
    store.setValue(QStringLiteral("qualityPreset"), s.qualityPreset);
    store.setValue(QStringLiteral("showDetails"), s.showDetails);
    store.setValue(QStringLiteral("audioKbps"), s.audioKbps);
    store.setValue(QStringLiteral("embedSubtitles"), s.embedSubtitles);
    store.setValue(QStringLiteral("embedMetadata"), s.embedMetadata);
    store.setValue(QStringLiteral("parallelDownloads"), s.parallelDownloads);
    store.setValue(QStringLiteral("checkEngineAtStart"), s.checkEngineAtStart);
    // Kept in UTC, so the text means the same moment after a change of time zone or summer time.
    // An invalid time is stored as an empty text and read back as invalid.
    store.setValue(QStringLiteral("lastEngineCheck"), s.lastEngineCheck.toUTC().toString(Qt::ISODateWithMs));
    store.setValue(QStringLiteral("theme"), s.theme);
}

JobSettings jobSettings(const GuiSettings &s)
{
    JobSettings settings{s.jsRuntime, {}};
    const std::pair<const char *, QString> options[] = {
        {"cookies-file", s.cookiesFile},
        {"cookies-from-browser", s.cookiesBrowser},
        {"limit-rate", s.limitRate},
    };
    for (const auto &[name, value] : options) {
        // An empty setting means the option is not given at all. With a limitRate of "500K" and no
        // cookies set, the list holds just the pair limit-rate and 500K.
        if (!value.isEmpty())
            settings.options.append({QLatin1String(name), value});
    }
    return settings;
}
