// The kit's choices for get's media options: renditions by frame height, the
// document's subtitles and uploader, subtitle file names, and the ffmpeg
// arguments for audio files, subtitles, tags and covers.

#include "audioextraction.h"
#include "documentfacts.h"
#include "mediafinisher.h"
#include "qualitychoice.h"

#include <gtest/gtest.h>

namespace {

// The address doubles as the format's name: the tests tell which format was chosen by comparing
// Url. Height comes before width in the arguments, and fields not set here keep the defaults of
// MediaFormat.
MediaFormat format(const char *url, FormatKind kind, int height, int width, const char *ext = "mp4")
{
    MediaFormat f;
    f.Url = QString::fromLatin1(url);
    f.Kind = kind;
    f.Height = height;
    f.Width = width;
    f.Ext = QString::fromLatin1(ext);
    return f;
}

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

} // namespace

// Each row becomes a VideoRecord, the quality text becomes a limit, and the choice is checked by
// address. In the first row the heights are 120, 240 and 720 under a limit of 480, so 240 wins,
// and as it is video only it needs an audio format beside it.
TEST(QualityChoice, TakesTheLargestFrameAtMostTheHeight)
{
    const MediaFormat small = format("small", AudioAndVideo, 120, 160);
    const MediaFormat video240 = format("video240", VideoOnly, 240, 320);
    const MediaFormat both240 = format("both240", AudioAndVideo, 240, 320);
    const MediaFormat video720 = format("video720", VideoOnly, 720, 1280);
    const MediaFormat worse = format("worse", AudioOnly, 0, 0, "m4a");
    const MediaFormat better = format("better", AudioOnly, 0, 0, "webm");
    const MediaFormat unknown = format("unknown", AudioAndVideo, 0, 0);
    struct Case {
        const char *name;
        QList<MediaFormat> formats;
        QList<RenditionPair> pairs;
        const char *quality;
        const char *video; // null: nothing fits
        const char *audio; // null: no audio beside it
    };
    // Audio formats stand in rising order: with no pair the last one is expected, while a
    // requested pair brings its own audio, even when that is the earlier one. At equal height the
    // format with its own sound beats the silent one. A height of 0 counts as unknown and is taken
    // only when no format has a known height, so 120 beats it under a limit of 360.
    const Case cases[] = {
        {"below the limit", {small, video240, video720, worse, better}, {}, "480", "video240", "better"},
        {"at the limit", {small, video720, better}, {}, "720", "video720", "better"},
        {"the pair's audio first", {video720, worse, better}, {{video720, worse}}, "1080", "video720", "worse"},
        {"own audio wins a tie", {video240, both240, better}, {}, "360", "both240", nullptr},
        {"video alone without audio", {video240}, {}, "240", "video240", nullptr},
        {"nothing small enough", {video240, video720}, {}, "180", nullptr, nullptr},
        {"no frame known", {unknown}, {}, "360", "unknown", nullptr},
        {"unknown frames count only alone", {unknown, small}, {}, "360", "small", nullptr},
        {"best is the pair", {small, video720, worse}, {{video720, worse}}, "best", "video720", "worse"},
        {"audio", {small, worse, better}, {}, "audio", "better", nullptr},
        {"no audio", {small}, {}, "audio", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        VideoRecord record;
        record.formats = c.formats;
        record.requestedFormats = c.pairs;
        QualityLimit limit;
        // A failed assertion leaves the whole test, because the choice below would mean nothing
        // with an unread limit.
        ASSERT_TRUE(readQualityLimit(text(c.quality), &limit)) << c.name;
        QString error;
        const std::optional<Rendition> r = chooseByQuality(record, limit, &error);
        ASSERT_EQ(r.has_value(), c.video != nullptr) << c.name << ": " << error.toStdString();
        // The error text has to agree with the result: filled when nothing was chosen, empty when
        // something was.
        EXPECT_EQ(error.isEmpty(), c.video != nullptr) << c.name;
        if (!r)
            continue;
        EXPECT_EQ(r->video.Url, text(c.video)) << c.name;
        // A rendition without audio and a row with a null audio both turn into an empty text, so
        // this also catches a second stream that nobody expected.
        EXPECT_EQ(r->audio ? r->audio->Url : QString(), text(c.audio ? c.audio : "")) << c.name;
    }
}

TEST(QualityChoice, ReadsOnlyTheNamedLimits)
{
    for (const char *good : {"best", "audio", "2160", "1440", "1080", "720", "480", "360", "240", "180"}) {
        QualityLimit limit;
        EXPECT_TRUE(readQualityLimit(text(good), &limit)) << good;
    }
    // These are near misses. 100 is a number but no offered height, and 1e3 would pass a reader of
    // floating point numbers, so the text has to match a known limit exactly, including its case,
    // without unit, space or sign.
    for (const char *bad : {"", "BEST", "100", "720p", " 720", "-1", "1e3"}) {
        QualityLimit limit;
        EXPECT_FALSE(readQualityLimit(text(bad), &limit)) << bad;
    }
}

// The source comes back in the rendition's video field even when it is a format with audio only,
// and the audio field stays empty. A format that carries both is the fallback; video only gives no
// source.
TEST(AudioSource, TakesAudioAloneElseTheAudioOfTheChoice)
{
    const MediaFormat both = format("both", AudioAndVideo, 240, 320);
    const MediaFormat video = format("video", VideoOnly, 240, 320);
    const MediaFormat audio = format("audio", AudioOnly, 0, 0, "m4a");
    struct Case {
        const char *name;
        QList<MediaFormat> formats;
        const char *source; // null: none
    };
    const Case cases[] = {
        {"audio alone", {both, audio}, "audio"},
        {"a rendition with audio", {both}, "both"},
        {"video only", {video}, nullptr},
    };
    for (const Case &c : cases) {
        VideoRecord record;
        record.formats = c.formats;
        QString error;
        const std::optional<Rendition> r = chooseAudioSource(record, -1, &error);
        ASSERT_EQ(r.has_value(), c.source != nullptr) << c.name;
        if (r) {
            EXPECT_EQ(r->video.Url, text(c.source)) << c.name;
            EXPECT_FALSE(r->audio) << c.name;
        }
    }
}

// Of the three languages in the first entry two remain. For en the json3 form is passed over in
// favour of vtt, de has only a file address and is dropped, and fr names no extension, so srt is
// read from its address. The second entry still counts as a video although its subtitles are not a
// map.
TEST(DocumentFacts, ReadsEachVideoOfAPlaylistWithItsUsableSubtitles)
{
    const QByteArray document = R"({"_type": "playlist", "entries": [
        {"title": "One", "uploader": "Someone", "thumbnail": "http://x/1.jpg", "subtitles": {
            "en": [{"url": "http://x/en.json3", "ext": "json3"}, {"url": "https://x/en.vtt", "ext": "vtt"}],
            "de": [{"url": "file:///etc/passwd", "ext": "vtt"}],
            "fr": [{"url": "http://x/fr.srt"}]}},
        {"title": "Two", "subtitles": "not a map"}]})";
    const QList<DocumentFacts> facts = readDocumentFacts(document);
    // This has to stop the test on failure, since the lines below index into the list.
    ASSERT_EQ(facts.size(), 2);
    EXPECT_EQ(facts.at(0).title, text("One"));
    EXPECT_EQ(facts.at(0).uploader, text("Someone"));
    EXPECT_EQ(facts.at(0).thumbnailUrl, text("http://x/1.jpg"));
    ASSERT_EQ(facts.at(0).subtitles.size(), 2) << "the file address is no track";
    EXPECT_EQ(facts.at(0).subtitles.at(0).language, text("en"));
    EXPECT_EQ(facts.at(0).subtitles.at(0).url, text("https://x/en.vtt"));
    EXPECT_EQ(facts.at(0).subtitles.at(1).ext, text("srt")) << "the extension of the address";
    EXPECT_TRUE(facts.at(1).subtitles.isEmpty());
    // A document that is no playlist describes one video itself; an array at the top gives none.
    EXPECT_EQ(readDocumentFacts(R"({"title": "Alone"})").size(), 1);
    EXPECT_TRUE(readDocumentFacts("").isEmpty());
    EXPECT_TRUE(readDocumentFacts("[1, 2]").isEmpty());
}

TEST(SubtitleChoice, LanguagesTracksAndNames)
{
    QStringList languages;
    // A repeated language is kept once, at its first place: en,de,en gives en, de.
    EXPECT_TRUE(readSubtitleChoice(text("en,de,en"), &languages));
    EXPECT_EQ(languages, QStringList({text("en"), text("de")}));
    // One bad element refuses the whole list. Separators of paths, wildcards and spaces are no
    // part of a language here.
    for (const char *bad : {"", "en,", ",en", "en de", "en;rm", "../x", "e*"})
        EXPECT_FALSE(readSubtitleChoice(text(bad), &languages)) << bad;

    const QList<SubtitleTrack> available{{text("de"), text("http://x/de"), text("vtt"), {}},
                                         {text("en"), text("http://x/en"), text("vtt"), {}}};
    QStringList missing;
    // A language that is not available does not fail the choice: it is reported in missing, and
    // the others are still chosen.
    const QList<SubtitleTrack> chosen = chooseSubtitles(available, {text("fr"), text("en")}, &missing);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).language, text("en"));
    EXPECT_EQ(missing, QStringList{text("fr")});
    // Emptied first, so that the check below sees only what the next call adds.
    missing.clear();
    EXPECT_EQ(chooseSubtitles(available, {text("all")}, &missing).size(), 2);
    EXPECT_TRUE(missing.isEmpty());

    struct Case {
        const char *language;
        const char *ext;
        const char *file;
    };
    // Language and extension come from the document, so neither may lead out of the folder. Dots
    // and slashes go: ../../etc leaves etc, and a language of which nothing is left becomes und.
    // The extension is also put in lower case and loses its line break, while pt-BR keeps its
    // capitals. Without an extension the name ends in vtt.
    const Case cases[] = {
        {"en", "vtt", "/out/v.en.vtt"},
        {"../../etc", "vtt", "/out/v.etc.vtt"},
        {"/", "../srt", "/out/v.und.srt"},
        {"pt-BR", "VTT\n", "/out/v.pt-BR.vtt"},
        {"en", "", "/out/v.en.vtt"},
    };
    for (const Case &c : cases) {
        const SubtitleTrack track{text(c.language), {}, text(c.ext), {}};
        EXPECT_EQ(subtitleFileName(text("/out/"), text("v"), track), text(c.file)) << c.language;
    }
}

TEST(AudioExtraction, CopiesWhatIsInTheTargetsCodecAlready)
{
    struct Case {
        AudioTarget target;
        const char *codec;
        const char *ext;
        QStringList codecArguments;
    };
    const QStringList copy{text("-c:a"), text("copy")};
    // A stream already in the target's codec is copied, which avoids a second lossy encoding;
    // otherwise the target's encoder is named with the bit rate. Keep copies in all its rows and
    // lets the codec pick the extension, with mka for pcm_s16le, which has no extension of its own
    // here.
    const Case cases[] = {
        {AudioTarget::M4a, "aac", "m4a", copy},
        {AudioTarget::M4a, "opus", "m4a", {text("-c:a"), text("aac"), text("-b:a"), text("128k")}},
        {AudioTarget::Mp3, "mp3", "mp3", copy},
        {AudioTarget::Mp3, "aac", "mp3", {text("-c:a"), text("libmp3lame"), text("-b:a"), text("128k")}},
        {AudioTarget::Opus, "opus", "opus", copy},
        {AudioTarget::Opus, "vorbis", "opus", {text("-c:a"), text("libopus"), text("-b:a"), text("128k")}},
        {AudioTarget::Keep, "aac", "m4a", copy},
        {AudioTarget::Keep, "vorbis", "ogg", copy},
        {AudioTarget::Keep, "pcm_s16le", "mka", copy},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(audioExtension(c.target, text(c.codec)), text(c.ext)) << c.codec;
        // The rate of 128 is passed for copied streams too, where it must leave no trace in the
        // arguments.
        EXPECT_EQ(audioCodecArguments(c.target, text(c.codec), 128), c.codecArguments) << c.codec;
    }
    // Both ends of the range from 8 to 512 are accepted. 7 and 513 lie just outside it, and -1
    // stands for a refused text.
    EXPECT_EQ(readAudioKbps(text("8")), 8);
    EXPECT_EQ(readAudioKbps(text("512")), 512);
    for (const char *bad : {"7", "513", "", "96k", "-96"})
        EXPECT_EQ(readAudioKbps(text(bad)), -1) << bad;
}

TEST(FinishArguments, PutTheCoverFirstAndSubtitlesAfterTheMedia)
{
    FinishRequest request;
    request.input = text("/o/v.mp4");
    request.subtitleFiles = QStringList{text("/o/v.en.vtt"), text("/o/v.de.vtt")};
    request.subtitleLanguages = QStringList{text("en"), text("de")};
    request.coverFile = text("/t/cover.jpg");
    // A literal with a known length is needed here, because text() would stop at the null
    // character. The line break and the null each become one space, and -y stays inside the
    // title's argument.
    request.title = QStringLiteral("Title\n\u0000-y");
    // Inputs are numbered in the order given: media 0, subtitles 1 and 2, cover 3. Mapping 3 first
    // makes the cover output stream 0, which is the stream that -disposition:0 marks. The title
    // contains spaces, so it is added after the split.
    const QStringList expected = QString::fromLatin1(
        "-nostdin -hide_banner -loglevel error -y -i /o/v.mp4 -i /o/v.en.vtt -i /o/v.de.vtt -i /t/cover.jpg "
        "-map 3 -map 0 -map 1 -map 2 -c copy -disposition:0 attached_pic -c:s mov_text "
        "-metadata:s:s:0 language=eng -metadata:s:s:1 language=deu -metadata")
                                     .split(QLatin1Char(' '))
        + QStringList{text("title=Title  -y"), text("/o/t.mp4")};
    QStringList got = finishArguments(request, text("mp4"), {}, text("/o/t.mp4"));
    EXPECT_EQ(got, expected);

    // An audio file: its audio stream alone, no subtitles; a webm holds no cover.
    request.audio = AudioTarget::Mp3;
    request.title.clear();
    // The request still lists the subtitle files, so their absence shows that the audio target
    // leaves them out. The source is aac and the target Mp3, hence the encoder.
    got = finishArguments(request, text("mp3"), text("aac"), text("/o/t.mp3"));
    EXPECT_FALSE(got.contains(text("/o/v.en.vtt")));
    EXPECT_TRUE(got.contains(text("0:a:0")));
    EXPECT_TRUE(got.contains(text("libmp3lame")));
    // The cover is still in the request, so it is the output's extension that keeps it out.
    EXPECT_FALSE(finishArguments(request, text("opus"), text("aac"), text("/o/t.opus")).contains(text("/t/cover.jpg")));
    EXPECT_TRUE(containerTakesCover(text("m4a")));
    EXPECT_FALSE(containerTakesCover(text("webm")));
    // Matroska takes the subtitles as they are, whereas mp4 above needed them converted to
    // mov_text.
    EXPECT_EQ(subtitleCodecFor(text("mkv")), text("copy"));
    EXPECT_EQ(subtitleCodecFor(text("m4a")), QString());
}
