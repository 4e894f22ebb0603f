#include "getcommand.h"

#include "audioextraction.h"
#include "console.h"
#include "downloadjob.h"
#include "downloadtarget.h"
#include "enginesession.h"
#include "exitcodes.h"
#include "mediafinisher.h"
#include "pageparse.h"
#include "parserjob.h"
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
    const QStringList kept = existingFiles(streamFiles);
    if (kept.isEmpty())
        return QStringLiteral("stopped; nothing was kept, the same command starts the download again");
    return QStringLiteral("stopped; the same command resumes the download (kept: %1)").arg(kept.join(QLatin1String(", ")));
}

QString busyMessage(const QString &file)
{
    return QStringLiteral("another download is writing %1; this one leaves it alone").arg(file);
}

void announce(const VideoRecord &record, const Rendition &rendition)
{
    const QString audio = rendition.audio ? QStringLiteral(" + audio %1").arg(rendition.audio->Ext) : QString();
    Console::err(printableText(QStringLiteral("Downloading \"%1\" (%2 %3%4)")
                                   .arg(record.title, rendition.video.Label, rendition.video.Ext, audio))
                 + QLatin1Char('\n'));
}

// The rendition the options ask for: by --quality, the audio for --audio, or
// by number or the program's choice.
std::optional<Rendition> chosenRendition(const Options &options, const VideoRecord &record, QString *error)
{
    QualityLimit limit;
    if (!options.quality.isEmpty() && readQualityLimit(options.quality, &limit))
        return chooseByQuality(record, limit, error);
    if (!options.audio.isEmpty())
        return chooseAudioSource(record, options.format, error);
    return chooseRendition(record, options.format, error);
}

// The extension of the audio file that --audio makes, where it is known
// before the download: its name must be free as well.
QStringList audioFileExtensions(const Options &options)
{
    AudioTarget target;
    if (!readAudioTarget(options.audio, &target) || target == AudioTarget::Keep)
        return {};
    return {audioExtension(target, {})};
}

} // namespace

GetCommand::GetCommand(Options options, const EngineSession &session, const StopSignals &stopSignals,
                       QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_session(session)
    , m_stopSignals(stopSignals)
    , m_parser(new ParserJob(session, this))
    , m_ffmpeg(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")))
    , m_ffprobe(QStandardPaths::findExecutable(QStringLiteral("ffprobe")))
{
    connect(m_parser, &ParserJob::finished, this, &GetCommand::onParsed);
    connect(&stopSignals, &StopSignals::stopRequested, this, &GetCommand::onStopRequested);
    connect(&stopSignals, &StopSignals::stopRequested, m_parser, &ParserJob::stop);
}

void GetCommand::start()
{
    if (!m_parser->start(parseRequest(m_options)))
        finish(ExitFailed, m_session.withLogFile(m_parser->startFailure()));
}

void GetCommand::onStopRequested()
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

void GetCommand::onParsed()
{
    if (m_stopSignals.requested())
        return finish(ExitStopped, QStringLiteral("stopped before the download began"));
    if (const QString failure = parseFailure(*m_parser, m_session, m_options.url); !failure.isEmpty())
        return finish(ExitFailed, failure);
    const QList<VideoRecord> &records = m_parser->records();
    if (m_options.entry >= records.size())
        return finish(ExitUsage, QStringLiteral("there is no video %1 (the page has %2)")
                                     .arg(m_options.entry)
                                     .arg(records.size()));

    const VideoRecord &record = records.at(m_options.entry);
    QString error;
    const std::optional<Rendition> rendition = chosenRendition(m_options, record, &error);
    if (!rendition)
        return finish(m_options.format >= 0 ? ExitUsage : ExitFailed, error);
    if (error = missingPrerequisite(*rendition); !error.isEmpty())
        return finish(ExitFailed, error);

    const QList<DocumentFacts> facts = readDocumentFacts(m_parser->infoDocument());
    if (m_options.entry < facts.size())
        m_facts = facts.at(m_options.entry);
    m_title = record.title;
    m_thumbnail = record.thumbnailPath;
    announce(record, *rendition);
    // The name given is cut to fit as a title is.
    const QString name = safeFileName(m_options.name.isEmpty() ? record.title : m_options.name);
    const TargetChoice target =
        chooseTarget(*rendition, m_options.outFolder, name, m_options.proxy, m_ffmpeg, !m_options.noMerge,
                     audioFileExtensions(m_options));
    if (!target.busyFile.isEmpty())
        return finish(ExitFailed, busyMessage(target.busyFile));
    if (target.plan.streamFiles.isEmpty())
        return finish(ExitFailed, QStringLiteral("every name from \"%1\" to \"%1 (99)\" is taken in %2")
                                      .arg(name, m_options.outFolder));
    m_plan = target.plan;
    startDownload();
}

QString GetCommand::missingPrerequisite(const Rendition &rendition) const
{
    if (rendition.audio && !m_options.noMerge && m_ffmpeg.isEmpty())
        return QStringLiteral("ffmpeg is not on PATH; it merges video and audio (or use --no-merge)");
    const bool finishes = !m_options.audio.isEmpty() || m_options.embedSubs || m_options.embedMetadata;
    if (finishes && m_ffmpeg.isEmpty())
        return QStringLiteral("ffmpeg is not on PATH; it makes the audio file and embeds subtitles and tags");
    if (!m_options.audio.isEmpty() && m_ffprobe.isEmpty())
        return QStringLiteral("ffprobe is not on PATH; it tells the audio's codec");
    if (!QDir().mkpath(m_options.outFolder))
        return QStringLiteral("cannot create the folder %1").arg(m_options.outFolder);
    return {};
}

void GetCommand::startDownload()
{
    m_download = new DownloadJob(m_session, this);
    connect(m_download, &DownloadJob::finished, this, &GetCommand::onDownloaded);
    if (!m_download->start(m_plan.parameter, {m_options.jsRuntime}))
        return finish(ExitFailed, m_session.withLogFile(m_download->startFailure()));
    m_progress = new ProgressView(m_plan.streamFiles, [job = m_download] { return job->progress(); }, this);
    m_progress->start();
}

void GetCommand::onDownloaded()
{
    m_progress->finish();
    const DownloadOutcome outcome = m_download->outcome();
    if (outcome == DownloadManualStop)
        return finish(ExitStopped, stoppedMessage(m_plan.streamFiles));
    if (const QString busy = busyFile(m_plan.streamFiles); outcome != DownloadSuccess && !busy.isEmpty())
        return finish(ExitFailed, busyMessage(busy));
    if (outcome != DownloadSuccess) {
        const QString message = QStringLiteral("the download of %1 failed").arg(m_options.url);
        return finish(ExitFailed, m_session.withLogFile(message, m_download->jobOutcome().reason));
    }
    if (!m_plan.mergedFile.isEmpty() && !m_options.noMerge)
        return startMerge();
    afterDownload(m_plan.streamFiles);
}

void GetCommand::startMerge()
{
    if (m_stopSignals.requested())
        return finish(ExitStopped, QStringLiteral("stopped before merging; the same command merges the streams in %1")
                                       .arg(m_options.outFolder));
    m_merger = new StreamMerger(this);
    connect(m_merger, &StreamMerger::finished, this, &GetCommand::onMerged);
    m_merger->start(m_ffmpeg, m_plan.streamFiles.at(0), m_plan.streamFiles.at(1), m_plan.mergedFile);
}

void GetCommand::onMerged()
{
    if (m_stopSignals.requested() && !m_merger->succeeded())
        return finish(ExitStopped,
                      QStringLiteral("stopped while merging; the two streams stay in %1").arg(m_options.outFolder));
    if (!m_merger->succeeded())
        return finish(ExitFailed, QStringLiteral("merging into %1 failed, the two streams stay: %2")
                                      .arg(m_plan.mergedFile, m_merger->errorText()));
    for (const QString &file : std::as_const(m_plan.streamFiles))
        QFile::remove(file);
    afterDownload({m_plan.mergedFile});
}

void GetCommand::finish(int exitCode, const QString &message)
{
    if (!message.isEmpty())
        Console::fail(message);
    Q_EMIT done(exitCode);
}
