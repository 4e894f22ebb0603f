#pragma once

#include "audioextraction.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <optional>

// What the last ffmpeg run does to a downloaded file.
struct FinishRequest {
    QString input;                    // the downloaded or merged file
    std::optional<AudioTarget> audio; // save its audio alone, as this
    int audioKbps = DefaultAudioKbps;
    QStringList subtitleFiles; // to put into the file
    QStringList subtitleLanguages; // one a file
    QString coverFile; // a picture to put in as the cover; empty: none
    QString title;     // tags; empty: left as they are
    QString artist;
};

// What the user asks of ffmpeg once a download is complete, in either
// program.
struct FinishChoices {
    std::optional<AudioTarget> audio; // save the audio alone, as this
    int audioKbps = DefaultAudioKbps;
    bool embedSubtitles = false; // the subtitles fetched go into the file too
    bool embedMetadata = false;  // title, uploader and cover go into the file
};

// What the video's tags and cover are made of.
struct FinishFacts {
    QString title;
    QString artist;
    QString coverFile; // the thumbnail; empty: none
};

// Whether the choices need ffmpeg after a download that wrote
// `subtitleFiles` beside its file.
bool finishWanted(const FinishChoices &choices, const QStringList &subtitleFiles);
// The run of ffmpeg on `input` that the choices ask for. An audio file
// always has its tags; a video gets them, and the cover, only when asked.
FinishRequest finishRequest(const QString &input, const FinishChoices &choices, const QStringList &subtitleFiles,
                            const FinishFacts &facts);
// The extension of the file the choices make where it is known before the
// download, so that its name is free too; empty when none or not known.
QStringList finishExtensions(const FinishChoices &choices);

// Whether a file of extension `ext` holds a cover picture, and how it takes
// subtitles: "mov_text", "copy", or empty for not at all.
bool containerTakesCover(const QString &ext);
QString subtitleCodecFor(const QString &ext);

// ffmpeg's arguments making `output` (of extension `ext`) from the request;
// `audioCodec` is ffprobe's name of the input's audio codec, for an audio
// file only.
QStringList finishArguments(const FinishRequest &request, const QString &ext, const QString &audioCodec,
                            const QString &output);

// Runs ffmpeg (and for an audio file ffprobe before it) on a downloaded
// file, with argument lists, never a shell. The result goes to a new file
// beside the input, which then takes the input's name (the input is ours) or,
// for an audio file of another extension, the name of the input with that
// extension, never over a file that is there; the input is removed then.
class MediaFinisher : public QObject
{
    Q_OBJECT
public:
    explicit MediaFinisher(QObject *parent = nullptr);

    void start(const QString &ffmpeg, const QString &ffprobe, const FinishRequest &request);
    void stop();

    bool succeeded() const { return m_succeeded; }
    QString errorText() const { return m_error; }
    // The file made, once succeeded.
    QString resultFile() const { return m_result; }
    // What was left out because the container cannot hold it.
    const QStringList &notes() const { return m_notes; }

Q_SIGNALS:
    void finished();

private:
    void onProbed(int exitCode, QProcess::ExitStatus status);
    void runFfmpeg(const QString &audioCodec);
    void onFfmpegFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);
    void fail(const QString &why);

    QProcess m_probe;
    QProcess m_ffmpeg;
    QString m_ffmpegPath;
    FinishRequest m_request;
    QString m_temporary;
    QString m_result;
    QString m_error;
    QStringList m_notes;
    bool m_succeeded = false;
    bool m_stopped = false;
};
