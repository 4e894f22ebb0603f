// A download's steps after its streams are complete and merged: the
// subtitles beside the file, then what ffmpeg makes of it: the audio file,
// or the file with the subtitles, tags and cover put in.

#include "downloaditem.h"

#include "mediafinisher.h"
#include "subtitlefetcher.h"

#include <QFileInfo>

void DownloadItem::startSubtitles()
{
    if (m_request.subtitles.isEmpty()) {
        m_subtitlesFetched = true;
        return afterStreams();
    }
    QStringList files;
    for (const SubtitleTrack &track : std::as_const(m_request.subtitles))
        files << subtitleFileName(m_request.folder, m_plan.parameter.FileName, track);
    delete m_fetcher;
    m_fetcher = new SubtitleFetcher(this);
    connect(m_fetcher, &SubtitleFetcher::finished, this, &DownloadItem::onSubtitlesFetched);
    setState(State::Finishing);
    m_fetcher->start(m_request.subtitles, files, m_request.proxy);
}

void DownloadItem::onSubtitlesFetched()
{
    m_subtitleFiles = m_fetcher->writtenFiles();
    m_warnings = m_fetcher->failures();
    m_fetcher->deleteLater();
    m_fetcher = nullptr;
    // Fetched once: a file written stays, and a resume does not try again
    // over it.
    m_subtitlesFetched = true;
    if (m_stopRequested)
        return setState(State::Stopped);
    afterStreams();
}

void DownloadItem::startFinish()
{
    if (!finishWanted(m_request.finish, m_subtitleFiles) || !m_finishedFile.isEmpty())
        return setState(State::Done);
    if (m_stopRequested)
        return setState(State::Stopped);
    const QString input = m_plan.mergedFile.isEmpty() ? m_plan.streamFiles.value(0) : m_plan.mergedFile;
    const FinishRequest request = finishRequest(input, m_request.finish, m_subtitleFiles,
                                                {m_request.title, m_request.artist, m_request.cover});
    delete m_finisher;
    m_finisher = new MediaFinisher(this);
    connect(m_finisher, &MediaFinisher::finished, this, &DownloadItem::onFinished);
    setState(State::Finishing);
    m_finisher->start(m_request.ffmpeg, m_request.ffprobe, request);
}

void DownloadItem::onFinished()
{
    const bool succeeded = m_finisher->succeeded();
    const QString error = m_finisher->errorText();
    const QString result = m_finisher->resultFile();
    const QStringList notes = m_finisher->notes();
    m_finisher->deleteLater();
    m_finisher = nullptr;
    if (!succeeded && m_stopRequested)
        return setState(State::Stopped);
    if (!succeeded)
        return setState(State::Failed, tr("ffmpeg could not finish the file, the download stays: %1").arg(error));
    m_warnings << notes;
    m_finishedFile = result;
    m_bytes = QFileInfo(result).size();
    setState(State::Done);
}
