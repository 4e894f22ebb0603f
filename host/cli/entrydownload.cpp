/*
 * Takes one video from a chosen rendition to finished files in a chain of asynchronous steps.
 * start picks the rendition and its file names, startDownload runs the job, and a video and audio
 * pair passes through startMerge and onMerged before afterDownload. Each step creates a child
 * object whose finished signal leads to the next step. A step that ends the run early goes through
 * finish, which stores the result before it emits the signal, so a listener can read result() at
 * once. m_plan carries the file names from step to step, and m_claimed holds the names planned by
 * the run's other downloads.
 */
#include "entrydownload.h"

#include "audioextraction.h"
#include "console.h"
#include "downloadjob.h"
#include "downloadtarget.h"
#include "enginesession.h"
#include "exitcodes.h"
#include "libraryrules.h"
#include "mediafinisher.h"
#include "mediarecords.h"
#include "pageparse.h"
#include "progressview.h"
#include "qualitychoice.h"
#include "safefilename.h"
#include "stopsignals.h"
#include "streammerger.h"
#include "subtitlefetcher.h"
#include "terminaltext.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QStringList existingFiles(const QStringList &files)
{
    QStringList existing;
    for (const QString &file : files) {
        if (QFile::exists(file))
            existing << file;
    }
    return existing;
}

// What a stopped download left: a partial file is continued by the same
// command; a stream that ffmpeg fetched is removed, since ffmpeg cannot
// continue it, and starts again.
QString stoppedMessage(const QStringList &streamFiles)
{
    // The disk decides what counts as kept, not the plan: with a.mp4 and a.m4a planned and only
    // a.mp4 present, the message names a.mp4 alone.
    const QStringList kept = existingFiles(streamFiles);
    if (kept.isEmpty())
        return QStringLiteral("stopped; nothing was kept, the same command starts the download again");
    return QStringLiteral("stopped; the same command resumes the download (kept: %1)").arg(kept.join(QLatin1String(", ")));
}

QString busyMessage(const QString &file)
{
    return QStringLiteral("another download is writing %1; this one leaves it alone").arg(file);
}

void announce(const QString &title, const Rendition &rendition)
{
    // Without audio this is empty and the fourth placeholder vanishes: "(720p mp4)" against "(720p
    // mp4 + audio m4a)".
    const QString audio = rendition.audio ? QStringLiteral(" + audio %1").arg(rendition.audio->Ext) : QString();
    // One arg call fills all places in a single pass, so a title that itself contains "%2" is not
    // filled in again.
    Console::err(printableText(QStringLiteral("Downloading \"%1\" (%2 %3%4)")
                                   .arg(title, rendition.video.Label, rendition.video.Ext, audio))
                 + QLatin1Char('\n'));
}

// The rendition the options ask for: by --quality, the audio for --audio, or
// by number or the program's choice.
std::optional<Rendition> chosenRendition(const Options &options, const VideoRecord &record, QString *error)
{
    QualityLimit limit;
    // A quality that cannot be read is passed over, and the choice falls to --audio and then to
    // the format number.
    if (!options.quality.isEmpty() && readQualityLimit(options.quality, &limit))
        return chooseByQuality(record, limit, error);
    if (!options.audio.isEmpty())
        return chooseAudioSource(record, options.format, error);
    return chooseRendition(record, options.format, error);
}

} // namespace

FinishChoices finishChoices(const Options &options)
{
    FinishChoices choices;
    AudioTarget target;
    // When the text names no target, choices.audio keeps its default; the same holds for a bit
    // rate of zero or less.
    if (readAudioTarget(options.audio, &target))
        choices.audio = target;
    if (options.audioKbps > 0)
        choices.audioKbps = options.audioKbps;
    choices.embedSubtitles = options.embedSubs;
    choices.embedMetadata = options.embedMetadata;
    return choices;
}

// Options, session, stop signals and claimed set are held by reference and must outlive this
// object. The tools are looked up once here; an empty path means not found, which
// missingPrerequisite tests.
EntryDownload::EntryDownload(const Options &options, const EngineSession &session, const StopSignals &stopSignals,
                             QSet<QString> &claimed, bool showProgress, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_session(session)
    , m_stopSignals(stopSignals)
    , m_claimed(claimed)
    , m_showProgress(showProgress)
    , m_ffmpeg(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")))
    , m_ffprobe(QStandardPaths::findExecutable(QStringLiteral("ffprobe")))
{
}

// Only passes the request on; the result comes when the running step reports its end. m_download
// stays set after its job is done, so a stop during merging reaches the job as well as the merger.
void EntryDownload::stop()
{
    if (m_download)
        m_download->stop();
    if (m_merger)
        m_merger->stop();
    if (m_fetcher)
        m_fetcher->stop();
    if (m_finisher)
        m_finisher->stop();
}

QString EntryDownload::fileName(const Rendition &rendition, NameFields fields) const
{
    // The name given is cut to fit as a title is.
    if (!m_options.name.isEmpty())
        return safeFileName(m_options.name);
    // Only a template gets the rendition and whether the streams will be merged; otherwise the
    // title alone makes the name.
    if (m_options.outputTemplate.isEmpty())
        return safeFileName(fields.title);
    return renditionName(m_options.outputTemplate, fields, rendition, !m_options.noMerge);
}

void EntryDownload::start(const VideoRecord &record, const NameFields &fields, const DocumentFacts &facts)
{
    // Later steps run from signals after start has returned, so what they need is copied out of
    // the arguments now.
    m_url = record.url;
    m_facts = facts;
    m_title = fields.title;
    m_thumbnail = record.thumbnailPath;
    QString error;
    const std::optional<Rendition> rendition = chosenRendition(m_options, record, &error);
    // When a format number was given (0 or higher), a failed choice counts as a usage error,
    // otherwise as a failed download.
    if (!rendition)
        return finish(m_options.format >= 0 ? ExitUsage : ExitFailed, error, error);
    // Checked before anything is fetched, so that a missing tool does not show up only after a
    // long download. It also creates the output folder that the target goes into.
    if (error = missingPrerequisite(*rendition); !error.isEmpty())
        return finish(ExitFailed, error, error);

    announce(fields.title, *rendition);
    const QString name = fileName(*rendition, fields);
    const TargetChoice target = chooseTarget(*rendition, m_options.outFolder, name, m_options.proxy, m_ffmpeg,
                                             !m_options.noMerge, m_claimed, finishExtensions(finishChoices(m_options)));
    if (!target.busyFile.isEmpty())
        return finish(ExitFailed, busyMessage(target.busyFile), busyMessage(target.busyFile));
    if (target.plan.streamFiles.isEmpty()) {
        // The first argument fills both places: "Clip" gives 'from "Clip" to "Clip (99)"'.
        const QString taken = QStringLiteral("every name from \"%1\" to \"%1 (99)\" is taken in %2")
                                  .arg(name, m_options.outFolder);
        return finish(ExitFailed, taken, taken);
    }
    m_plan = target.plan;
    // Claimed before the download begins, because these files may not be on disk yet when another
    // download of the run picks its names. The merged file appears last of all and needs this
    // most.
    for (const QString &file : std::as_const(m_plan.streamFiles))
        m_claimed.insert(file);
    if (!m_plan.mergedFile.isEmpty())
        m_claimed.insert(m_plan.mergedFile);
    startDownload();
}

QString EntryDownload::missingPrerequisite(const Rendition &rendition) const
{
    if (rendition.audio && !m_options.noMerge && m_ffmpeg.isEmpty())
        return QStringLiteral("ffmpeg is not on PATH; it merges video and audio (or use --no-merge)");
    // --no-merge lifts the need for ffmpeg only for joining a pair; audio files and embedding need
    // it all the same.
    const bool finishes = !m_options.audio.isEmpty() || m_options.embedSubs || m_options.embedMetadata;
    if (finishes && m_ffmpeg.isEmpty())
        return QStringLiteral("ffmpeg is not on PATH; it makes the audio file and embeds subtitles and tags");
    if (!m_options.audio.isEmpty() && m_ffprobe.isEmpty())
        return QStringLiteral("ffprobe is not on PATH; it tells the audio's codec");
    // Comes last so that no folder is made when a tool is missing. mkpath also succeeds when the
    // folder already exists.
    if (!QDir().mkpath(m_options.outFolder))
        return QStringLiteral("cannot create the folder %1").arg(m_options.outFolder);
    return {};
}

void EntryDownload::startDownload()
{
    m_download = new DownloadJob(m_session, this);
    // Connected before start, so that an end reported early is not lost.
    connect(m_download, &DownloadJob::finished, this, &EntryDownload::onDownloaded);
    if (!m_download->start(m_plan.parameter, jobSettings(m_options))) {
        // The failure text is read while the job still exists, and the pointer is cleared so that
        // a later stop() does not reach a deleted object.
        const QString failure = m_download->startFailure();
        m_download->deleteLater();
        m_download = nullptr;
        return finish(ExitFailed, m_session.withLogFile(failure), failure);
    }
    if (!m_showProgress)
        return;
    m_progress = new ProgressView(m_plan.streamFiles, [job = m_download] { return job->progress(); }, this);
    m_progress->start();
}

void EntryDownload::onDownloaded()
{
    if (m_progress)
        m_progress->finish();
    const DownloadOutcome outcome = m_download->outcome();
    // A stop by the user is sorted out first, so that its partial files are reported as kept and
    // not as a failure.
    if (outcome == DownloadManualStop)
        return finish(ExitStopped, stoppedMessage(m_plan.streamFiles), QStringLiteral("stopped"));
    // A busy file explains a failure better than the job's own reason, but it never turns a
    // success into a failure.
    if (const QString busy = busyFile(m_plan.streamFiles); outcome != DownloadSuccess && !busy.isEmpty())
        return finish(ExitFailed, busyMessage(busy), busyMessage(busy));
    if (outcome != DownloadSuccess) {
        const JobOutcome job = m_download->jobOutcome();
        const QString reason = reasonWithLoginHint(job, job.reason, m_options);
        const QString message = QStringLiteral("the download of %1 failed").arg(m_url);
        return finish(ExitFailed, m_session.withLogFile(message, reason),
                      reason.isEmpty() ? QStringLiteral("the download failed") : reason);
    }
    if (!m_plan.mergedFile.isEmpty() && !m_options.noMerge)
        return startMerge();
    afterDownload(m_plan.streamFiles);
}

void EntryDownload::startMerge()
{
    // A stop can arrive when the download is already over and no merger exists yet for stop() to
    // reach; this check catches it.
    if (m_stopSignals.requested())
        return finish(ExitStopped, QStringLiteral("stopped before merging; the same command merges the streams in %1")
                                       .arg(m_options.outFolder), QStringLiteral("stopped"));
    m_merger = new StreamMerger(this);
    connect(m_merger, &StreamMerger::finished, this, &EntryDownload::onMerged);
    // Relies on a plan with a merged file having exactly its two streams at positions 0 and 1.
    m_merger->start(m_ffmpeg, m_plan.streamFiles.at(0), m_plan.streamFiles.at(1), m_plan.mergedFile);
}

void EntryDownload::onMerged()
{
    // A stop that comes too late to prevent the merge is ignored here, and the merged file is
    // used.
    if (m_stopSignals.requested() && !m_merger->succeeded())
        return finish(ExitStopped,
                      QStringLiteral("stopped while merging; the two streams stay in %1").arg(m_options.outFolder),
                      QStringLiteral("stopped"));
    if (!m_merger->succeeded()) {
        const QString reason = QStringLiteral("merging failed: %1").arg(m_merger->errorText());
        return finish(ExitFailed, QStringLiteral("merging into %1 failed, the two streams stay: %2")
                                      .arg(m_plan.mergedFile, m_merger->errorText()), reason);
    }
    // The streams go only once the merge has succeeded; on the failure paths above they stay for
    // another try.
    for (const QString &file : std::as_const(m_plan.streamFiles))
        QFile::remove(file);
    afterDownload({m_plan.mergedFile});
}

void EntryDownload::finish(int exitCode, const QString &message, const QString &reason)
{
    m_result = {exitCode, message, reason};
    Q_EMIT finished();
}
