// Renditions, their kinds and labels, and the chosen pair.

#include "media/documentreader.h"
#include "media/formatlist.h"
#include "media/thumbnailfetcher.h"

#include <gtest/gtest.h>

namespace {

struct Reader {
    // Keeps the record behind the returned pointer alive, but only until the next readOne().
    std::vector<std::unique_ptr<MediaInfo>> records;
    const MediaInfo *readOne(const QByteArray &document)
    {
        ThumbnailFetcher thumbnails{QString(), QString()};
        records = readDocument(document, QString(), thumbnails);
        // ASSERT macros need a function returning void, so this one records the failure and
        // returns null; callers check for null before using the pointer.
        EXPECT_FALSE(records.empty()) << document.constData();
        return records.empty() ? nullptr : records[0].get();
    }
};

} // namespace

TEST(FormatLabel, Table)
{
    // When width and height are both non-zero they make the label, even if negative, as "-2 x 5"
    // shows. Otherwise the text is searched for markers in a fixed order, not by position: "h3
    // then h1" gives 1080P because h1 is tried before h3. The search is case-sensitive, so "H1 HQ"
    // matches nothing and is returned as it came.
    const struct {
        const char *text;
        int width;
        int height;
        const char *label;
    } cases[] = {
        {"whatever h1", 1280, 720, "1280 x 720"},
        {"h1", -2, 5, "-2 x 5"},
        {"720p h4", 0, 720, "Standard Definition"},
        {"h3 then h1", 0, 0, "1080P"},
        {"avc1 h264", 0, 0, "Super Definition"},
        {"h3", 0, 0, "High Definition"},
        {"h5", 0, 0, "High Quality"},
        {"h6", 0, 0, "Low Quality"},
        {"hq", 0, 0, "High Quality"},
        {"lq", 1920, 0, "Low Quality"},
        {"H1 HQ", 0, 0, "H1 HQ"},
        {"hls-480 - 640x480", 0, 0, "hls-480 - 640x480"},
        {"", 0, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatLabel(QString::fromUtf8(c.text), c.width, c.height), QString::fromUtf8(c.label));
    }
}

TEST(Formats, EveryRenditionInDocumentOrderWithItsFields)
{
    Reader reader;
    // The third and fourth renditions share url, format and ext, so dropping duplicates would
    // break the count of five. The last one has mistyped fields and must still be kept.
    const MediaInfo *info = reader.readOne(R"({"title": "T", "formats": [
        {"url": "u1", "format": "f1 - 640x360", "width": 640, "height": 360, "ext": "mp4",
         "acodec": "mp4a", "vcodec": "avc1", "filesize": 1234, "protocol": "m3u8"},
        {"url": "u2", "format": "audio", "ext": "m4a", "vcodec": "None", "filesize": 4294967296},
        {"url": "u3", "format": "video h2", "ext": "webm", "acodec": "NONE", "vcodec": "vp9", "filesize": 10.5},
        {"url": "u3", "format": "video h2", "ext": "webm", "acodec": "none", "vcodec": "none"},
        {"url": 7, "ext": null, "http_headers": {"User-Agent": "UA", "Accept": "*/*", "X-Number": 5}}
    ]})");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->Formats.size(), 5);
    const MediaFormat *f = info->Formats[0];
    EXPECT_EQ(f->Url, QStringLiteral("u1"));
    EXPECT_EQ(f->Format, QStringLiteral("f1 - 640x360"));
    // Width and height are both given, so the label comes from them and not from the format text.
    EXPECT_EQ(f->Label, QStringLiteral("640 x 360"));
    EXPECT_EQ(f->FileSize, 1234);
    EXPECT_EQ(f->Ext, QStringLiteral("mp4"));
    EXPECT_EQ(f->Kind, AudioAndVideo);
    EXPECT_EQ(f->Width, 640);
    EXPECT_EQ(f->Height, 360);

    // "None" is matched without regard to case, and the missing "acodec" does not count as none.
    // Only the video codec is ruled out, which leaves audio.
    EXPECT_EQ(info->Formats[1]->Kind, AudioOnly);
    // The value 4294967296 is 2 to the power of 32.
    EXPECT_EQ(info->Formats[1]->FileSize, 0) << "beyond 32 bits";
    EXPECT_EQ(info->Formats[1]->Label, QStringLiteral("audio"));
    EXPECT_EQ(info->Formats[2]->Kind, VideoOnly);
    EXPECT_EQ(info->Formats[2]->FileSize, 0) << "a fraction";
    // No size is given here, so the label comes from the "h2" in the format text.
    EXPECT_EQ(info->Formats[2]->Label, QStringLiteral("Super Definition"));
    EXPECT_EQ(info->Formats[3]->Kind, VideoOnly) << "the audio codec is tested first";

    const MediaFormat *last = info->Formats[4];
    EXPECT_TRUE(last->Url.isEmpty());
    EXPECT_TRUE(last->Ext.isEmpty());
    // The keys come back sorted, not in document order. A header whose value is not a string keeps
    // its key with an empty value, as X-Number does.
    EXPECT_EQ(last->HttpHeadersMap.keys(),
              (QStringList{QStringLiteral("Accept"), QStringLiteral("User-Agent"), QStringLiteral("X-Number")}));
    EXPECT_EQ(last->HttpHeadersMap.value(QStringLiteral("User-Agent")), QStringLiteral("UA"));
    EXPECT_TRUE(last->HttpHeadersMap.value(QStringLiteral("X-Number")).isEmpty());
    EXPECT_TRUE(info->RequestedFormats.isEmpty());
}

TEST(Formats, ObjectWithoutFormatKeysIsItsOwnRendition)
{
    Reader reader;
    // Neither "formats" nor "requested_formats" is present, and only then is the object itself
    // read as a rendition.
    const MediaInfo *info = reader.readOne(R"({"title": "T", "url": "http://m/v.mp4", "ext": "mp4"})");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->Formats.size(), 1);
    EXPECT_EQ(info->Formats[0]->Url, QStringLiteral("http://m/v.mp4"));
    EXPECT_EQ(info->Formats[0]->Kind, AudioAndVideo);
}

TEST(Formats, RequestedPairRules)
{
    const QByteArray video = R"({"url": "v", "ext": "mp4", "acodec": "none", "vcodec": "avc1"})";
    const QByteArray video2 = R"({"url": "v2", "ext": "mp4", "acodec": "none", "vcodec": "avc1"})";
    const QByteArray audio = R"({"url": "a", "ext": "m4a", "acodec": "mp4a", "vcodec": "none"})";
    const QByteArray audio2 = R"({"url": "a2", "ext": "m4a", "acodec": "opus", "vcodec": "none"})";
    const QByteArray both = R"({"url": "b", "ext": "mp4", "acodec": "mp4a", "vcodec": "avc1"})";
    // A rendition with one stream fills its own side of the pair, and a later one of that kind
    // replaces the earlier: "a2" wins over "a", "v2" over "v". One with both streams fills neither
    // side.
    const struct {
        QByteArray requested;
        const char *video;
        const char *audio;
    } cases[] = {
        {"[" + video + "," + audio + "]", "v", "a"},
        {"[" + audio + "," + audio2 + "]", nullptr, "a2"},
        {"[" + both + "]", nullptr, nullptr},
        {"[" + video + "," + both + "," + video2 + "]", "v2", nullptr},
        {"[]", nullptr, nullptr},
        {"\"not an array\"", nullptr, nullptr},
    };
    Reader reader;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested.constData());
        const MediaInfo *info = reader.readOne(R"({"title": "T", "formats": [)" + video + "," + audio +
                                               R"(], "requested_formats": )" + c.requested + "}");
        ASSERT_NE(info, nullptr);
        // The requested renditions must not be added to the general list, which keeps its two.
        EXPECT_EQ(info->Formats.size(), 2);
        // The key's presence alone creates the pair, so an empty array or a string gives one with
        // both sides null.
        ASSERT_EQ(info->RequestedFormats.size(), 1);
        const FormatPair *pair = info->RequestedFormats[0];
        // A null side is turned into an empty string on both sides of the comparison. No rendition
        // here has an empty url, so empty can only mean that the side is missing.
        EXPECT_EQ(pair->Video ? pair->Video->Url.toStdString() : std::string(), c.video ? c.video : "");
        EXPECT_EQ(pair->Audio ? pair->Audio->Url.toStdString() : std::string(), c.audio ? c.audio : "");
        if (pair->Video) {
            // The list holds pointers, so this compares addresses; a rendition with the same url
            // in Formats does not count as a match.
            EXPECT_FALSE(info->Formats.contains(pair->Video)) << "the pair owns renditions of its own";
        }
    }

    // Only requested formats: no rendition list is read from the object itself.
    const MediaInfo *info = reader.readOne(R"({"title": "T", "url": "x", "requested_formats": [)" + video + "]}");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->Formats.isEmpty());
    ASSERT_EQ(info->RequestedFormats.size(), 1);
    EXPECT_NE(info->RequestedFormats[0]->Video, nullptr);
}
