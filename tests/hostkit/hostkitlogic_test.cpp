// The host kit's own rules, case by case: the rendition a download takes,
// the files it writes, the merge container, durations, names, proxies and
// the JavaScript runtime.

#include "downloadplan.h"
#include "downloadtarget.h"
#include "humanunits.h"
#include "jobsettings.h"
#include "libraryrules.h"
#include "proxyaddress.h"
#include "renditionchoice.h"
#include "safefilename.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a format with only the fields the tests need; the others keep their MediaFormat defaults.
// The url serves as a label, not an address: the tests tell which format was chosen by comparing
// it.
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

} // namespace

// The order of preference is a requested pair that has audio, then the combined format with the
// greatest height, then the first format of the list. A number of zero or more bypasses that
// order.
TEST(RenditionChoice, TakesThePairThenTheLargestCombinedThenTheFirst)
{
    const MediaFormat small = format("small", AudioAndVideo, 120, 160);
    const MediaFormat large = format("large", AudioAndVideo, 240, 320);
    const MediaFormat video = format("video", VideoOnly, 480, 640);
    const MediaFormat audio = format("audio", AudioOnly, 0, 0, "m4a");
    struct Case {
        const char *name;
        QList<MediaFormat> formats;
        QList<RenditionPair> pairs;
        // -1 leaves the choice to the rules; any other value is an index into formats, counted
        // from zero. With two formats, 0 takes "small" although "large" would win by the rules,
        // and 2 is out of range.
        int number;
        const char *video; // null: no rendition
        const char *audio; // null: no audio
    };
    // In "pair without audio" the requested video is 480 high but would be silent, so the pair is
    // passed over and the choice falls to the combined formats, where 240 beats 120. With no
    // combined format and no pair, "video" wins merely by standing first in the list, and comes
    // without audio.
    const Case cases[] = {
        {"pair", {small, video, audio}, {{video, audio}}, -1, "video", "audio"},
        {"pair without audio", {small, large, video}, {{video, std::nullopt}}, -1, "large", nullptr},
        {"largest combined", {small, large, video}, {}, -1, "large", nullptr},
        {"first when none combined", {video, audio}, {}, -1, "video", nullptr},
        {"numbered", {small, large}, {}, 0, "small", nullptr},
        {"number out of range", {small, large}, {}, 2, nullptr, nullptr},
        {"nothing", {}, {}, -1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        VideoRecord record;
        record.formats = c.formats;
        record.requestedFormats = c.pairs;
        QString error;
        const std::optional<Rendition> r = chooseRendition(record, c.number, &error);
        // The result and the error text must agree: a rendition comes with an empty error, and a
        // missing one with a reason. A mismatch here ends the test, so past the check below
        // c.video is never null.
        ASSERT_EQ(r.has_value(), c.video != nullptr) << c.name;
        EXPECT_EQ(error.isEmpty(), c.video != nullptr) << c.name;
        if (!r)
            continue;
        EXPECT_EQ(r->video.Url, QString::fromLatin1(c.video)) << c.name;
        EXPECT_EQ(r->audio.has_value(), c.audio != nullptr) << c.name;
        if (r->audio) {
            EXPECT_EQ(r->audio->Url, QString::fromLatin1(c.audio)) << c.name;
        }
    }
}

// A single stream takes the plain name. A pair puts 0 and 1 between name and extension, so that
// both streams and the merged file can lie in one folder without clashing even when the extensions
// are equal, as with webm and webm.
TEST(DownloadPlan, NamesTheStreamFilesAndTheMergedFile)
{
    struct Case {
        const char *videoExt;
        const char *audioExt; // null: a single stream
        QStringList streams;
        const char *merged;
    };
    // The merged file's extension follows from both streams: webm with webm stays webm, while webm
    // with m4a share no container and go into mkv.
    const Case cases[] = {
        {"mp4", nullptr, {QStringLiteral("/d/Clip.mp4")}, ""},
        {"mp4", "m4a", {QStringLiteral("/d/Clip0.mp4"), QStringLiteral("/d/Clip1.m4a")}, "/d/Clip.mp4"},
        {"webm", "webm", {QStringLiteral("/d/Clip0.webm"), QStringLiteral("/d/Clip1.webm")}, "/d/Clip.webm"},
        {"webm", "m4a", {QStringLiteral("/d/Clip0.webm"), QStringLiteral("/d/Clip1.m4a")}, "/d/Clip.mkv"},
    };
    for (const Case &c : cases) {
        Rendition rendition{format("v", VideoOnly, 240, 320, c.videoExt), std::nullopt};
        if (c.audioExt)
            rendition.audio = format("a", AudioOnly, 0, 0, c.audioExt);
        const DownloadPlan plan = planDownload(rendition, QStringLiteral("/d/"), QStringLiteral("Clip"),
                                               QStringLiteral("127.0.0.1:1"), QStringLiteral("/usr/bin/ffmpeg"));
        EXPECT_EQ(plan.streamFiles, c.streams) << c.videoExt;
        // A single stream has nothing to merge, so its mergedFile is empty. QString compares null
        // and empty as equal, so either form passes.
        EXPECT_EQ(plan.mergedFile, QString::fromLatin1(c.merged)) << c.videoExt;
        EXPECT_EQ(plan.parameter.AudioUrl.isEmpty(), c.audioExt == nullptr);
        // The folder must come through with its trailing slash, as the file paths are the folder
        // and the name joined directly.
        EXPECT_EQ(plan.parameter.DestPath, QStringLiteral("/d/"));
        EXPECT_EQ(plan.parameter.Proxy, QStringLiteral("127.0.0.1:1"));
    }
}

// Nothing is ever written to the folder, so a numbered name can come only from the claimed set,
// not from files found on disk.
TEST(DownloadTarget, ClaimedFilesCountAsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    const Rendition single{format("v", AudioAndVideo, 240, 320), std::nullopt};
    const Rendition pair{format("v", VideoOnly, 240, 320), format("a", AudioOnly, 0, 0, "m4a")};
    struct Case {
        const char *name;
        Rendition rendition;
        QStringList claimed; // in the folder
        QString expected;    // the first stream file chosen
    };
    // A claim on any file of the plan moves the whole plan to the next number. The pair would
    // write Clip0.mp4 and Clip1.m4a, which are both free, but its merged Clip.mp4 is claimed; the
    // base name becomes "Clip (1)" and the first stream "Clip (1)0.mp4". Numbers are tried upwards
    // from 1, so two claims lead to "Clip (2)".
    const QList<Case> cases{
        {"nothing claimed", single, {}, QStringLiteral("Clip.mp4")},
        {"the name claimed", single, {QStringLiteral("Clip.mp4")}, QStringLiteral("Clip (1).mp4")},
        {"two claimed", single, {QStringLiteral("Clip.mp4"), QStringLiteral("Clip (1).mp4")},
         QStringLiteral("Clip (2).mp4")},
        {"a pair's merged file claimed", pair, {QStringLiteral("Clip.mp4")}, QStringLiteral("Clip (1)0.mp4")},
        {"another name claimed", single, {QStringLiteral("Other.mp4")}, QStringLiteral("Clip.mp4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSet<QString> claimed;
        // The set holds full paths, so the bare names of the table need the folder in front to
        // match.
        for (const QString &name : c.claimed)
            claimed.insert(folder + name);
        const TargetChoice choice =
            chooseTarget(c.rendition, folder, QStringLiteral("Clip"), QString(), QString(), true, claimed);
        // constFirst() must not be called on an empty list, so the test stops here if no plan was
        // made.
        ASSERT_FALSE(choice.plan.streamFiles.isEmpty());
        EXPECT_EQ(choice.plan.streamFiles.constFirst(), folder + c.expected);
    }
    // Choosing a target reserves nothing on disk. The cases share one folder, so a file left by
    // one would also change the names of those after it.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// When both streams belong to the same family, the video's own extension is kept, so m4v with mp3
// gives m4v rather than mp4. Streams of different families, or a video such as flv that belongs to
// neither, go into mkv.
TEST(MergeContainer, FollowsTheStreamsFamilies)
{
    const char *const cases[][3] = {
        {"mp4", "m4a", "mp4"},  {"m4v", "mp3", "m4v"}, {"webm", "webm", "webm"}, {"webm", "m4a", "mkv"},
        {"mp4", "webm", "mkv"}, {"flv", "m4a", "mkv"}, {"mkv", "mkv", "mkv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergedExtension(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])), QString::fromLatin1(c[2]))
            << c[0] << "+" << c[1];
}

// Hours are not padded and may grow past one digit; minutes and seconds have two digits each.
// 36061 is 10 * 3600 + 61, hence 10:01:01. Negative durations count as zero.
TEST(Durations, ShowAsHoursMinutesSeconds)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "0:00:00"}, {7, "0:00:07"}, {61, "0:01:01"}, {3599, "0:59:59"}, {3600, "1:00:00"},
        {36061, "10:01:01"}, {-5, "0:00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(clockTime(seconds), QString::fromLatin1(text)) << seconds;
}

// The prefix is PT, then digits in parentheses, at the very start of the title. It is removed
// once, so a second one stays as part of the title, and a title that is nothing but the prefix
// becomes empty.
TEST(Titles, LoseTheEntryPrefixOnly)
{
    const char *const cases[][2] = {
        {"PT(0)Intro", "Intro"},     {"PT(12)Outro", "Outro"},    {"PT(1)", ""},
        {"Intro PT(1)", "Intro PT(1)"}, {"PT(x)Intro", "PT(x)Intro"}, {"PT(1)PT(2)Twice", "PT(2)Twice"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titleWithoutEntryPrefix(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

// Slashes become underscores, which keeps a title from naming another folder; control characters
// and the right-to-left override U+202E are dropped. A title of just dots or blanks gives no
// usable name and falls back to "video".
TEST(FileNames, AreMadeSafe)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Clip"), QStringLiteral("Clip")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("a\nb\tc"), QStringLiteral("abc")},
        {QStringLiteral("clip\u202egnp.exe"), QStringLiteral("clipgnp.exe")},
        {QStringLiteral(".."), QStringLiteral("video")},
        {QStringLiteral("  "), QStringLiteral("video")},
    };
    for (const auto &[title, name] : cases)
        EXPECT_EQ(safeFileName(title), name) << title.toStdString();
    // The limit counts UTF-8 bytes, not characters. U+6771 takes three bytes, so 300 of them make
    // 900, and at most 66 whole characters (198 bytes) fit.
    EXPECT_LE(safeFileName(QString(300, QChar(0x6771))).toUtf8().size(), 200);
}

TEST(Proxies, AreHostAndPortOnly)
{
    // A null second column means refused: fromLatin1 turns it into a null string, which equals the
    // empty result. An http scheme and a lone trailing slash are stripped; another scheme, a user
    // name, a missing port, a bracketed IPv6 address or a path is refused.
    const char *const cases[][2] = {
        {"127.0.0.1:3128", "127.0.0.1:3128"},
        {"http://proxy.test:8080", "proxy.test:8080"},
        {"http://proxy.test:8080/", "proxy.test:8080"},
        {"socks5://proxy.test:1080", nullptr},
        {"user:secret@proxy.test:8080", nullptr},
        {"proxy.test", nullptr},
        {"http://[::1]:8080", nullptr},
        {"http://proxy.test:8080/path", nullptr},
    };
    for (const auto &c : cases) {
        QString error;
        const QString proxy = proxyAddress(QString::fromLatin1(c[0]), &error);
        EXPECT_EQ(proxy, QString::fromLatin1(c[1])) << c[0];
        EXPECT_EQ(error.isEmpty(), c[1] != nullptr) << c[0];
    }
}

TEST(JsRuntimes, AreNamedWithAnAbsolutePathOrRefusedWithTheReason)
{
    QTemporaryDir folder;
    const QString base = folder.path();
    writeRuntimeStandIn(base, QStringLiteral("qjs"), "QuickJS version 2024-01-13");
    // The file name says nothing about which runtime it is, so this program is accepted only with
    // an explicit prefix.
    writeRuntimeStandIn(base, QStringLiteral("runtime"), "v22.11.0");
    // A directory with a known runtime's name: the name is recognised, so the refusal has to come
    // from the check that the path is an executable file.
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("bin/node")));
    const QString elsewhere = QDir::currentPath(); // relative paths are not taken from here
    const struct {
        QString text;
        QString setting; // empty: refused
        // The refusals that quote a path are given here only up to that path.
        const char *reason;
    } cases[] = {
        {base + QStringLiteral("/qjs"), QStringLiteral("quickjs:") + base + QStringLiteral("/qjs"), ""},
        {QStringLiteral("qjs"), QStringLiteral("quickjs:") + base + QStringLiteral("/qjs"), ""},
        {QStringLiteral("  ./bin/../qjs "), QStringLiteral("quickjs:") + base + QStringLiteral("/qjs"), ""},
        {QStringLiteral("NODE:runtime"), QStringLiteral("node:") + base + QStringLiteral("/runtime"), ""},
        {QStringLiteral("runtime"), {}, "cannot be told from the program's name 'runtime'; name it as RUNTIME:PATH, RUNTIME one of deno, node, bun or quickjs"},
        {QStringLiteral("rhino:qjs"), {}, "names 'rhino', not one of deno, node, bun or quickjs"},
        {QStringLiteral("node:"), {}, "needs a program"},
        {QString(), {}, "needs a program"},
        {QStringLiteral("bin/node"), {}, "is not an executable file: "},
        {elsewhere + QStringLiteral("/node"), {}, "is not an executable file: "},
    };
    // Accepted text is trimmed, its runtime name lowered, and its path resolved against base and
    // cleaned: "  ./bin/../qjs " gives the same setting as "qjs".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString error;
        EXPECT_EQ(jsRuntimeSetting(c.text, base, &error), c.setting);
        EXPECT_EQ(error.isEmpty(), !c.setting.isEmpty());
        // Only the start of the error is compared, as long as the reason is. For an accepted case
        // the reason is empty and this compares nothing, so the line above is what demands an
        // empty error.
        EXPECT_EQ(error.left(int(qstrlen(c.reason))), QLatin1String(c.reason));
    }
}
