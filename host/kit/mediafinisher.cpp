/*
 * Runs the ffmpeg step that follows a download. Choices and facts become a FinishRequest, the
 * request becomes an argument list, and MediaFinisher runs it from the event loop. For audio,
 * ffprobe goes first, because the codec can decide the extension and the arguments. ffmpeg writes
 * to a temporary file beside the input, which gets its final name only after a normal exit with
 * code 0. Success and failure are both announced by finished(). An object serves one run, since
 * its flags and notes are not reset.
 */
#include "mediafinisher.h"

#include "exclusivefile.h"

#include <QFile>
#include <QHash>
#include <QTimer>
#include <cstdio>

namespace {

// Lower case without a dot, as extensionOf gives them.
const QStringList &coverContainers()
{
    static const QStringList containers{QStringLiteral("mp4"), QStringLiteral("m4a"), QStringLiteral("m4v"),
                                        QStringLiteral("mov"), QStringLiteral("mp3")};
    return containers;
}

QString extensionOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot has to come after the last slash: "/a.b/clip" has no extension, "/a/clip.MP4" has
    // "mp4".
    return dot > path.lastIndexOf(QLatin1Char('/')) ? path.mid(dot + 1).toLower() : QString();
}

QString withoutExtension(const QString &path)
{
    const QString ext = extensionOf(path);
    return ext.isEmpty() ? path : path.left(path.size() - ext.size() - 1);
}

// A tag is one line of the page's text; a NUL would end ffmpeg's argument.
QString tagText(const QString &text)
{
    QString tag;
    // Each control character becomes one space, so "A\nB" turns into "A B". A text of line breaks
    // alone ends up empty, and finishArguments then writes no tag.
    for (const QChar c : text)
        tag += c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(QLatin1Char(' ')) : c;
    return tag.trimmed();
}

// Reading empties the process's error buffer, so a second call for the same run would find
// nothing; callers keep the text.
QString lastLine(QProcess &process)
{
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.constLast();
}

// The channels stay apart because onProbed reads the codec from standard output alone, where an
// error message must not mix in. With the null device as input, neither program can wait for the
// terminal.
void quietProcess(QProcess &process)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
}

// An mp4 names a track's language in three letters (ISO 639-2) only; the
// engine gives two for most. Others go in as they are, which mp4 shows as
// undetermined.
QString threeLetterLanguage(const QString &language)
{
    static const QHash<QString, QString> languages{
        {QStringLiteral("ar"), QStringLiteral("ara")}, {QStringLiteral("de"), QStringLiteral("deu")},
        {QStringLiteral("en"), QStringLiteral("eng")}, {QStringLiteral("es"), QStringLiteral("spa")},
        {QStringLiteral("fr"), QStringLiteral("fra")}, {QStringLiteral("hi"), QStringLiteral("hin")},
        {QStringLiteral("it"), QStringLiteral("ita")}, {QStringLiteral("ja"), QStringLiteral("jpn")},
        {QStringLiteral("ko"), QStringLiteral("kor")}, {QStringLiteral("nl"), QStringLiteral("nld")},
        {QStringLiteral("pl"), QStringLiteral("pol")}, {QStringLiteral("pt"), QStringLiteral("por")},
        {QStringLiteral("ru"), QStringLiteral("rus")}, {QStringLiteral("sv"), QStringLiteral("swe")},
        {QStringLiteral("tr"), QStringLiteral("tur")}, {QStringLiteral("uk"), QStringLiteral("ukr")},
        {QStringLiteral("zh"), QStringLiteral("zho")},
    };
    // Only the part before the first hyphen is looked up: "pt-BR" gives "por". A language not in
    // the table comes back whole, region included.
    const QString primary = language.section(QLatin1Char('-'), 0, 0).toLower();
    return languages.value(primary, language);
}

} // namespace

// Embedding subtitles needs no run when none were fetched; the other two choices need one in any
// case.
bool finishWanted(const FinishChoices &choices, const QStringList &subtitleFiles)
{
    return choices.audio || choices.embedMetadata || (choices.embedSubtitles && !subtitleFiles.isEmpty());
}

FinishRequest finishRequest(const QString &input, const FinishChoices &choices, const QStringList &subtitleFiles,
                            const FinishFacts &facts)
{
    FinishRequest request;
    request.input = input;
    request.audio = choices.audio;
    request.audioKbps = choices.audioKbps;
    // The language is the second part from the end, so "clip.en.vtt" gives "en". Both lists keep
    // the same order, because finishArguments pairs them by position.
    if (choices.embedSubtitles && !choices.audio) {
        request.subtitleFiles = subtitleFiles;
        // The languages as the files' names have them (NAME.LANG.EXT), cleaned.
        for (const QString &file : subtitleFiles)
            request.subtitleLanguages << file.section(QLatin1Char('.'), -2, -2);
    }
    if (choices.embedMetadata || choices.audio) {
        request.title = facts.title;
        request.artist = facts.artist;
    }
    if (choices.embedMetadata)
        request.coverFile = facts.coverFile;
    return request;
}

QStringList finishExtensions(const FinishChoices &choices)
{
    // The stream kept as it is takes the extension of its codec, known only
    // once it is downloaded.
    if (!choices.audio || *choices.audio == AudioTarget::Keep)
        return {};
    return {audioExtension(*choices.audio, {})};
}

bool containerTakesCover(const QString &ext)
{
    return coverContainers().contains(ext);
}

// finishArguments and runFfmpeg both ask here, so what is left out of the file agrees with what
// the notes say.
QString subtitleCodecFor(const QString &ext)
{
    if (ext == QLatin1String("mp4") || ext == QLatin1String("m4v") || ext == QLatin1String("mov"))
        return QStringLiteral("mov_text");
    if (ext == QLatin1String("mkv"))
        return QStringLiteral("copy");
    if (ext == QLatin1String("webm"))
        return QStringLiteral("webvtt");
    return {};
}

// ffmpeg numbers its inputs in the order of the -i options: the download is 0, then come the
// subtitles, then the cover. With two subtitle files the cover is input 3. The order of the -map
// options sets the output streams instead: cover, media, subtitles. All inputs have to be listed
// before the first output option.
QStringList finishArguments(const FinishRequest &request, const QString &ext, const QString &audioCodec,
                            const QString &output)
{
    const bool cover = !request.coverFile.isEmpty() && containerTakesCover(ext);
    const bool subtitles = !request.audio && !subtitleCodecFor(ext).isEmpty();
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), request.input};
    // The number that the next -i gets; it has to grow with each input added.
    int inputs = 1;
    QStringList subtitleMaps;
    if (subtitles) {
        for (const QString &file : request.subtitleFiles) {
            args << QStringLiteral("-i") << file;
            subtitleMaps << QStringLiteral("-map") << QString::number(inputs++);
        }
    }
    // The cover is the first stream out, so that its disposition names it.
    QStringList coverMap;
    if (cover) {
        args << QStringLiteral("-i") << request.coverFile;
        coverMap << QStringLiteral("-map") << QString::number(inputs++);
    }
    // An audio file takes the first audio stream only, a video all streams of the input.
    args << coverMap << QStringLiteral("-map") << (request.audio ? QStringLiteral("0:a:0") : QStringLiteral("0"))
         << subtitleMaps;
    // Copy is the default for every stream; the codec options added after it override it for the
    // streams they match.
    args << QStringLiteral("-c") << QStringLiteral("copy");
    if (request.audio)
        args << audioCodecArguments(*request.audio, audioCodec, request.audioKbps);
    if (cover)
        args << QStringLiteral("-disposition:0") << QStringLiteral("attached_pic");
    if (subtitles && !request.subtitleFiles.isEmpty()) {
        const QString codec = subtitleCodecFor(ext);
        args << QStringLiteral("-c:s") << codec;
        // Bounded by both lists, so a file without a language stays untagged. "en" is written as
        // "eng" for mov_text and stays "en" elsewhere.
        for (int n = 0; n < request.subtitleLanguages.size() && n < request.subtitleFiles.size(); ++n) {
            const QString &language = request.subtitleLanguages.at(n);
            args << QStringLiteral("-metadata:s:s:%1").arg(n)
                 << QStringLiteral("language=%1")
                        .arg(codec == QLatin1String("mov_text") ? threeLetterLanguage(language) : language);
        }
    }
    // An empty value would make ffmpeg delete the tag the input has, so an empty title or artist
    // is not passed at all.
    if (const QString title = tagText(request.title); !title.isEmpty())
        args << QStringLiteral("-metadata") << QStringLiteral("title=") + title;
    if (const QString artist = tagText(request.artist); !artist.isEmpty())
        args << QStringLiteral("-metadata") << QStringLiteral("artist=") + artist;
    // The output comes last because ffmpeg applies options to the file named after them.
    args << output;
    return args;
}

MediaFinisher::MediaFinisher(QObject *parent)
    : QObject(parent)
{
    quietProcess(m_probe);
    quietProcess(m_ffmpeg);
    // Only ffmpeg's output is thrown away; the probe's carries the codec name.
    m_ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_probe, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &MediaFinisher::onProbed);
    connect(&m_probe, &QProcess::errorOccurred, this, &MediaFinisher::onErrorOccurred);
    connect(&m_ffmpeg, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &MediaFinisher::onFfmpegFinished);
    connect(&m_ffmpeg, &QProcess::errorOccurred, this, &MediaFinisher::onErrorOccurred);
}

void MediaFinisher::start(const QString &ffmpeg, const QString &ffprobe, const FinishRequest &request)
{
    m_ffmpegPath = ffmpeg;
    m_request = request;
    if (!request.audio) {
        // Put off to the event loop, since runFfmpeg can fail at once and finished() would then
        // reach the caller before start() has returned.
        QTimer::singleShot(0, this, [this] { runFfmpeg({}); });
        return;
    }
    // Asks for the same stream, a:0, that finishArguments maps. The output format drops keys and
    // section marks, leaving a bare name such as "aac".
    m_probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                            QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                            QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), request.input});
}

// terminate() only asks the process to end. The handler of its finished signal then sees
// m_stopped, reports "stopped" and has fail() remove the temporary file, even if ffmpeg had just
// completed.
void MediaFinisher::stop()
{
    m_stopped = true;
    m_probe.terminate();
    m_ffmpeg.terminate();
}

void MediaFinisher::onProbed(int exitCode, QProcess::ExitStatus status)
{
    // Tested before the exit status, because a terminated probe would otherwise be reported as an
    // unreadable file.
    if (m_stopped)
        return fail(QStringLiteral("stopped"));
    const QString codec = QString::fromLatin1(m_probe.readAllStandardOutput()).trimmed();
    if (status != QProcess::NormalExit || exitCode != 0)
        return fail(QStringLiteral("ffprobe cannot read %1: %2").arg(m_request.input, lastLine(m_probe)));
    // ffprobe ends with code 0 even when no stream matches, so empty output is the sign of a file
    // without audio.
    if (codec.isEmpty())
        return fail(QStringLiteral("%1 holds no audio").arg(m_request.input));
    runFfmpeg(codec);
}

void MediaFinisher::runFfmpeg(const QString &audioCodec)
{
    const QString ext = m_request.audio ? audioExtension(*m_request.audio, audioCodec) : extensionOf(m_request.input);
    // What the container cannot hold is noted and left out; it does not fail the run.
    if (!m_request.coverFile.isEmpty() && !containerTakesCover(ext))
        m_notes << QStringLiteral("a .%1 file holds no cover picture").arg(ext);
    if (!m_request.subtitleFiles.isEmpty() && subtitleCodecFor(ext).isEmpty())
        m_notes << QStringLiteral("a .%1 file holds no subtitles; they stay beside it").arg(ext);
    m_result = withoutExtension(m_request.input) + QLatin1Char('.') + ext;
    // "/v/clip.webm" gets "/v/clip.reelsift-finish.webm". The extension stays last because ffmpeg
    // chooses the container by it, and the same folder lets the later rename or link work.
    m_temporary = withoutExtension(m_request.input) + QStringLiteral(".reelsift-finish.") + ext;
    if (const QString why = createExclusiveFile(m_temporary); !why.isEmpty()) {
        // The name may belong to a file that was there before; cleared, it keeps fail() from
        // deleting that file.
        m_temporary.clear();
        return fail(why);
    }
    // ffmpeg's -y overwrites only the empty file made above.
    m_ffmpeg.start(m_ffmpegPath, finishArguments(m_request, ext, audioCodec, m_temporary));
}

void MediaFinisher::onFfmpegFinished(int exitCode, QProcess::ExitStatus status)
{
    if (m_stopped)
        return fail(QStringLiteral("stopped"));
    if (status != QProcess::NormalExit || exitCode != 0) {
        const QString line = lastLine(m_ffmpeg);
        return fail(line.isEmpty() ? QStringLiteral("ffmpeg ended with exit code %1").arg(exitCode) : line);
    }
    // The input is ours: the result takes its place, or a name that is free.
    if (m_result == m_request.input) {
        // std::rename replaces the input in one step, where QFile::rename would refuse a name that
        // is taken.
        if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_result).constData()) != 0)
            return fail(QStringLiteral("cannot replace %1").arg(m_result));
    } else if (const QString why = renameWithoutReplacing(m_temporary, m_result); !why.isEmpty()) {
        return fail(why);
    } else {
        // Reached only once the result has its own name, so a failure before this leaves the
        // download in place.
        QFile::remove(m_request.input);
    }
    // The temporary name is gone by now, so there is nothing left to clean up.
    m_temporary.clear();
    // Set before the signal, because receivers ask succeeded() while handling it.
    m_succeeded = true;
    Q_EMIT finished();
}

void MediaFinisher::onErrorOccurred(QProcess::ProcessError error)
{
    // A crash or a termination is followed by the process's finished signal, whose handler reports
    // it; acting here as well would announce the end twice. A program that failed to start sends
    // no such signal.
    if (error != QProcess::FailedToStart)
        return;
    // Both processes share this slot, so the sender tells which one failed; it is known only
    // during a signal's delivery.
    auto *process = qobject_cast<QProcess *>(sender());
    fail(QStringLiteral("cannot run %1: %2").arg(process->program(), process->errorString()));
}

// The way out for every failure. m_temporary is set only while a file made by this object may need
// removing, so an early failure deletes nothing. The error is stored before the signal so that
// receivers can read it.
void MediaFinisher::fail(const QString &why)
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
    m_error = why;
    Q_EMIT finished();
}
