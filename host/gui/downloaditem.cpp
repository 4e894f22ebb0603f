/*
 * Takes one download through its steps as a state machine: streams, merge, subtitles, finishing.
 * start() picks the file names once and runs a DownloadJob; when that succeeds, afterStreams()
 * chooses the next open step from the flags m_merged and m_subtitlesFetched, so a resume does not
 * repeat a merge or fetch complete streams again. stop() mostly records the wish and tells the
 * running step, whose end then sets the state. State changes go through setState(), whose signals
 * let the list save the item and start another.
 */
#include "downloaditem.h"

#include "downloadjob.h"
#include "downloadtarget.h"
#include "enginesession.h"
#include "loginhint.h"
#include "mediafinisher.h"
#include "streammerger.h"
#include "subtitlefetcher.h"

#include <QFile>
#include <QFileInfo>

namespace {

// With a sample every 250 ms and a window of 4000 ms, the speed is averaged over about the last 17
// samples.
constexpr int kSampleMs = 250;
constexpr qint64 kSpeedWindowMs = 4000;

} // namespace

QString stateText(DownloadItem::State state)
{
    switch (state) {
    case DownloadItem::State::Waiting:
        return DownloadItem::tr("waiting");
    case DownloadItem::State::Downloading:
        return DownloadItem::tr("downloading");
    case DownloadItem::State::Merging:
        return DownloadItem::tr("merging");
    case DownloadItem::State::Finishing:
        return DownloadItem::tr("finishing");
    case DownloadItem::State::Done:
        return DownloadItem::tr("done");
    case DownloadItem::State::Stopped:
        return DownloadItem::tr("stopped");
    case DownloadItem::State::Failed:
        return DownloadItem::tr("failed");
    }
    return {};
}

DownloadItem::DownloadItem(const EngineSession &session, Request request, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_request(std::move(request))
{
    m_sampler.setInterval(kSampleMs);
    connect(&m_sampler, &QTimer::timeout, this, &DownloadItem::sample);
}

DownloadItem::DownloadItem(const EngineSession &session, Request request, State state, const QString &reason,
                           const Progress &progress, QObject *parent)
    : DownloadItem(session, std::move(request), parent)
{
    // A state saved as waiting, downloading, merging or finishing comes back as stopped, since no
    // job runs for it now.
    m_state = state == State::Done || state == State::Failed ? state : State::Stopped;
    m_reason = reason;
    m_bytes = progress.bytes;
    m_servedBytes = progress.servedBytes;
    m_subtitleFiles = progress.subtitleFiles;
    m_subtitlesFetched = progress.subtitlesFetched;
    if (m_state == State::Done) {
        // m_plan stays empty for a done item, so resultFile() has to find the saved path here.
        m_finishedFile = progress.resultFile;
        m_percent = 100;
        return;
    }
    if (!progress.chosenName.isEmpty())
        m_request.name = progress.chosenName;
    if (progress.streamsComplete) {
        // The plan is built again from the saved name, without a search for a free one, so the
        // later steps find the streams already on disk. A filled plan also makes start() skip the
        // choice of a name.
        m_plan = planDownload(m_request.rendition, m_request.folder, m_request.name, m_request.proxy, m_request.ffmpeg);
        m_streamsComplete = true;
        m_merged = progress.merged;
        m_percent = 100;
        return;
    }
    // The name is chosen again at the start: its partial files are continued
    // when they are still this program's, else the next free name is taken.
    // What they hold shows until then.
    m_bytes = 0;
    // This plan only supplies file names and is not kept: m_plan stays empty so that start()
    // chooses. A missing file counts as 0 bytes.
    for (const QString &file : planDownload(m_request.rendition, m_request.folder, m_request.name, {}, {}).streamFiles)
        m_bytes += QFileInfo(file).size();
    if (const qint64 expected = expectedBytes(); expected > 0)
        m_percent = int(qBound<qint64>(0, m_bytes * 100 / expected, 100));
}

DownloadItem::Progress DownloadItem::progress() const
{
    Progress p;
    p.chosenName = m_plan.streamFiles.isEmpty() ? m_request.name : m_plan.parameter.FileName;
    p.streamsComplete = m_streamsComplete;
    p.merged = m_merged;
    p.subtitlesFetched = m_subtitlesFetched;
    p.subtitleFiles = m_subtitleFiles;
    p.resultFile = m_state == State::Done ? resultFile() : QString();
    p.bytes = m_bytes;
    p.servedBytes = m_servedBytes;
    return p;
}

QString DownloadItem::resultFile() const
{
    if (!m_finishedFile.isEmpty())
        return m_finishedFile;
    if (!m_plan.mergedFile.isEmpty())
        return m_plan.mergedFile;
    return m_plan.streamFiles.value(0);
}

qint64 DownloadItem::expectedBytes() const
{
    // A pair counts only when both sizes are known: a known video with an unknown audio gives 0,
    // not a total that is too small. m_servedBytes describes the first stream alone, so it serves
    // only for a single stream.
    const qint64 video = m_request.rendition.video.FileSize;
    const qint64 audio = m_request.rendition.audio ? m_request.rendition.audio->FileSize : 0;
    if (video > 0 && (!m_request.rendition.audio || audio > 0))
        return video + audio;
    // The page gave no size: a single stream's server may have.
    return m_request.rendition.audio ? 0 : m_servedBytes;
}

qint64 DownloadItem::secondsLeft() const
{
    const qint64 expected = expectedBytes();
    // Adding 0.5 rounds to the nearest second: 10 MB left at 4 MB/s are 2.5 s, given as 3.
    if (expected > 0 && m_speed > 0)
        return qint64((expected - m_bytes) / m_speed + 0.5);
    return -1;
}

void DownloadItem::start()
{
    if (m_state != State::Waiting && !canStart())
        return;
    m_stopRequested = false;
    if (m_plan.streamFiles.isEmpty()) {
        // The name is chosen when the download begins: what lies in the
        // folder then decides, and a download never writes over what it did
        // not start.
        const Rendition &r = m_request.rendition;
        const FinishChoices &finish = m_request.finish;
        // The tools are checked before anything is fetched, so that a missing one does not show up
        // only after a long download.
        if ((r.audio || finishWanted(finish, {}) || (finish.embedSubtitles && !m_request.subtitles.isEmpty()))
            && m_request.ffmpeg.isEmpty())
            return setState(State::Failed, tr("ffmpeg is needed to merge video and audio, to make audio files and "
                                              "to put subtitles and tags in; set it in the settings"));
        if (finish.audio && m_request.ffprobe.isEmpty())
            return setState(State::Failed, tr("ffprobe is not on PATH; it tells the audio's codec"));
        // The finished file's name must be free as well.
        const QStringList made = finishExtensions(finish);
        const TargetChoice target =
            chooseTarget(r, m_request.folder, m_request.name, m_request.proxy, m_request.ffmpeg, true, {}, made);
        if (!target.busyFile.isEmpty())
            return setState(State::Failed, tr("another download is writing %1").arg(target.busyFile));
        if (target.plan.streamFiles.isEmpty())
            return setState(State::Failed, tr("every name from \"%1\" to \"%1 (99)\" is taken").arg(m_request.name));
        m_plan = target.plan;
    }
    // When only a step after the download failed, the streams are complete:
    // that step is taken again.
    if (m_streamsComplete)
        return afterStreams();
    startJob();
}

void DownloadItem::startJob()
{
    delete m_job;
    m_job = new DownloadJob(m_session, this);
    connect(m_job, &DownloadJob::progressed, this, [this](int percent) {
        m_percent = qBound(0, percent, 100);
        Q_EMIT changed();
    });
    connect(m_job, &DownloadJob::finished, this, &DownloadItem::onDownloaded);
    if (!m_job->start(m_plan.parameter, m_request.jobSettings))
        return setState(State::Failed, m_session.withLogFile(m_job->startFailure()));
    m_clock.start();
    // The speed counts what this run fetches, not what a resume finds there.
    m_bytes = streamBytes();
    // Resuming at 50 MB and reaching 54 MB after 2 s thus gives 2 MB/s, not 27.
    m_window = {{0, m_bytes}};
    m_sampler.start();
    setState(State::Downloading);
}

void DownloadItem::stop()
{
    // onDownloaded(), startMerge() and onMerged() read this, so a stop that falls between two
    // steps is not lost. A waiting item has no running step to report its end, so it becomes
    // stopped at once.
    m_stopRequested = true;
    if (m_state == State::Waiting)
        return setState(State::Stopped);
    if (m_job && m_job->isRunning())
        m_job->stop();
    if (m_merger)
        m_merger->stop();
    if (m_fetcher)
        m_fetcher->stop();
    if (m_finisher)
        m_finisher->stop();
}

void DownloadItem::onDownloaded()
{
    m_sampler.stop();
    sample();
    const DownloadOutcome outcome = m_job->outcome();
    // A download that completed in spite of a stop request still counts as complete; a pair then
    // stops in startMerge(), and a resume begins with the merge.
    if (outcome == DownloadManualStop || (m_stopRequested && outcome != DownloadSuccess))
        return setState(State::Stopped);
    if (outcome != DownloadSuccess) {
        if (const QString busy = busyFile(m_plan.streamFiles); !busy.isEmpty())
            return setState(State::Failed, tr("another download is writing %1").arg(busy));
        const JobOutcome jobOutcome = m_job->jobOutcome();
        QStringList reasons{jobOutcome.reason, loginHint(jobOutcome)};
        reasons.removeAll(QString());
        return setState(State::Failed,
                        m_session.withLogFile(tr("the download failed"), reasons.join(QStringLiteral("; "))));
    }
    m_percent = 100;
    m_streamsComplete = true;
    afterStreams();
}

// Reached after the streams, after a merge and on a resume with complete streams; each call starts
// one step. A plan without a merged file skips the merge.
void DownloadItem::afterStreams()
{
    if (!m_plan.mergedFile.isEmpty() && !m_merged)
        return startMerge();
    if (!m_subtitlesFetched)
        return startSubtitles();
    startFinish();
}

void DownloadItem::startMerge()
{
    if (m_stopRequested)
        return setState(State::Stopped);
    delete m_merger;
    m_merger = new StreamMerger(this);
    connect(m_merger, &StreamMerger::finished, this, &DownloadItem::onMerged);
    setState(State::Merging);
    m_merger->start(m_request.ffmpeg, m_plan.streamFiles.at(0), m_plan.streamFiles.at(1), m_plan.mergedFile);
}

void DownloadItem::onMerged()
{
    const bool succeeded = m_merger->succeeded();
    const QString error = m_merger->errorText();
    m_merger->deleteLater();
    m_merger = nullptr;
    if (!succeeded && m_stopRequested)
        return setState(State::Stopped);
    if (!succeeded)
        return setState(State::Failed, tr("merging failed, the two streams stay: %1").arg(error));
    // The streams are removed only once the merge has succeeded, so a failed merge can be tried
    // again without downloading.
    for (const QString &file : std::as_const(m_plan.streamFiles))
        QFile::remove(file);
    m_merged = true;
    m_bytes = QFileInfo(m_plan.mergedFile).size();
    afterStreams();
}

void DownloadItem::setState(State state, const QString &reason)
{
    m_state = state;
    m_reason = reason;
    // The list sums the speeds of its items, so one that no longer downloads must give 0.
    if (state != State::Downloading)
        m_speed = 0;
    // The members are set before the signals because listeners read them. The order matters too:
    // the list saves the item on stepped(), and on ended() it may start another download before
    // this call returns.
    Q_EMIT stepped();
    Q_EMIT changed();
    if (state == State::Done || state == State::Stopped || state == State::Failed)
        Q_EMIT ended();
}

qint64 DownloadItem::streamBytes() const
{
    qint64 bytes = 0;
    for (const QString &file : std::as_const(m_plan.streamFiles))
        bytes += QFileInfo(file).size();
    return bytes;
}

void DownloadItem::sample()
{
    const Sample now{m_clock.elapsed(), streamBytes()};
    if (m_job && m_job->isRunning()) {
        const DownloadProgressDetail detail = m_job->progressDetail();
        // Only the first stream's size is taken, and only when it differs, so the item is not
        // saved at every sample.
        if (detail.stream == 0 && detail.totalBytes > 0 && detail.totalBytes != m_servedBytes) {
            m_servedBytes = detail.totalBytes;
            Q_EMIT stepped(); // kept for the next start too
        }
    }
    m_window.append(now);
    // At least two samples stay, even when a late timer puts them further apart than the window,
    // since a speed needs two.
    while (m_window.size() > 2 && now.milliseconds - m_window.constFirst().milliseconds > kSpeedWindowMs)
        m_window.removeFirst();
    const Sample &then = m_window.constFirst();
    const double seconds = (now.milliseconds - then.milliseconds) / 1000.0;
    // 8 MB more over 4 s give 2 MB/s. Files that shrank give 0 rather than a negative speed, and
    // the test on `seconds` avoids a division by zero.
    m_speed = seconds > 0 ? qMax(0.0, (now.bytes - then.bytes) / seconds) : 0.0;
    m_bytes = now.bytes;
    Q_EMIT changed();
}
