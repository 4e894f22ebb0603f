// A download's steps after the download: the subtitles beside the file, then
// what ffmpeg does to the file, then the names of the files made.

#include "entrydownload.h"

#include "console.h"
#include "exitcodes.h"
#include "mediafinisher.h"
#include "stopsignals.h"
#include "subtitlefetcher.h"
#include "terminaltext.h"

namespace {

void warn(const QString &text)
{
    Console::err(QStringLiteral("reelsift: warning: ") + printableText(text) + QLatin1Char('\n'));
}

} // namespace

// The steps run as a chain across signals: subtitles, onSubtitlesFetched(), startFinish(),
// onFinished(), report(). A step with nothing to do is skipped, and each path ends in one finish()
// call.
void EntryDownload::afterDownload(const QStringList &mediaFiles)
{
    m_mediaFiles = mediaFiles;
    QStringList languages;
    // languages is filled only when a choice was given; a choice that cannot be read counts as
    // none.
    if (m_options.subtitles.isEmpty() || !readSubtitleChoice(m_options.subtitles, &languages))
        return startFinish();
    QStringList missing;
    const QList<SubtitleTrack> tracks = chooseSubtitles(m_facts.subtitles, languages, &missing);
    for (const QString &language : std::as_const(missing))
        warn(QStringLiteral("the video has no %1 subtitles").arg(language));
    // Only a choice of exactly "all" gets this general warning; with "en,de" the loop above names
    // the languages that are missing.
    if (tracks.isEmpty() && languages == QStringList{QStringLiteral("all")})
        warn(QStringLiteral("the video has no subtitles"));
    // Runs parallel to tracks: files[i] is the target for tracks[i], so both must keep the same
    // order and length.
    QStringList files;
    for (const SubtitleTrack &track : tracks)
        files << subtitleFileName(m_options.outFolder, m_plan.parameter.FileName, track);
    // Started even when tracks is empty, so the chain relies on finished() coming in that case
    // too. Connecting before start() catches a signal sent from within it.
    m_fetcher = new SubtitleFetcher(this);
    connect(m_fetcher, &SubtitleFetcher::finished, this, &EntryDownload::onSubtitlesFetched);
    m_fetcher->start(tracks, files, m_options.proxy);
}

void EntryDownload::onSubtitlesFetched()
{
    // A failed subtitle is only a warning; the download goes on with the files that were written.
    for (const QString &failure : m_fetcher->failures())
        warn(failure);
    m_subtitleFiles = m_fetcher->writtenFiles();
    if (m_stopSignals.requested())
        return finish(ExitStopped, QStringLiteral("stopped; the download is complete in %1").arg(m_options.outFolder),
                      QStringLiteral("stopped"));
    startFinish();
}

void EntryDownload::startFinish()
{
    const FinishChoices choices = finishChoices(m_options);
    if (!finishWanted(choices, m_subtitleFiles))
        return report();
    // Past this check there is exactly one media file, which the constFirst() calls here and in
    // onFinished() depend on.
    if (m_mediaFiles.size() != 1) {
        warn(QStringLiteral("the two streams kept by --no-merge get no subtitles or tags put in"));
        return report();
    }
    if (m_stopSignals.requested())
        return finish(ExitStopped,
                      QStringLiteral("stopped; the download is complete in %1").arg(m_mediaFiles.constFirst()),
                      QStringLiteral("stopped"));
    const FinishRequest request =
        finishRequest(m_mediaFiles.constFirst(), choices, m_subtitleFiles, {m_title, m_facts.uploader, m_thumbnail});
    m_finisher = new MediaFinisher(this);
    connect(m_finisher, &MediaFinisher::finished, this, &EntryDownload::onFinished);
    m_finisher->start(m_ffmpeg, m_ffprobe, request);
}

void EntryDownload::onFinished()
{
    for (const QString &note : m_finisher->notes())
        warn(note);
    // A stop counts only if the finisher did not succeed; a file completed despite the signal is
    // still reported as a success.
    if (m_stopSignals.requested() && !m_finisher->succeeded())
        return finish(ExitStopped,
                      QStringLiteral("stopped; the download is complete in %1").arg(m_mediaFiles.constFirst()),
                      QStringLiteral("stopped"));
    // The printed message names the file, while the separate reason passed to finish() leaves it
    // out.
    if (!m_finisher->succeeded()) {
        const QString reason = QStringLiteral("ffmpeg could not finish the file: %1").arg(m_finisher->errorText());
        return finish(ExitFailed, QStringLiteral("ffmpeg could not finish %1, which stays as it was: %2")
                                      .arg(m_mediaFiles.constFirst(), m_finisher->errorText()), reason);
    }
    // The finisher decides the name of its result, so the list is replaced before report() prints
    // it.
    m_mediaFiles = QStringList{m_finisher->resultFile()};
    report();
}

void EntryDownload::report()
{
    for (const QString &file : std::as_const(m_mediaFiles))
        Console::out(file + QLatin1Char('\n'));
    for (const QString &file : std::as_const(m_subtitleFiles))
        Console::out(file + QLatin1Char('\n'));
    finish(ExitSuccess);
}
