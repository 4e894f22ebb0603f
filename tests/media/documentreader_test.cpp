// Reading the engine's information document into the host's records.

#include "media/documentreader.h"
#include "media/thumbnailfetcher.h"

#include <gtest/gtest.h>

namespace {

// Reads documents as a parser job does; the records of the last read stay.
struct Reader {
    // Null unless a test sets it; it comes back as the Url of each record, playlist entries
    // included.
    QString pageUrl;
    // Owns the records: pointers taken through list() dangle once the next read() replaces this
    // vector.
    std::vector<std::unique_ptr<MediaInfo>> records;
    bool read(const char *document)
    {
        ThumbnailFetcher thumbnails{QString(), QString()};
        // The result is assigned even when it is empty, so a failed read also drops the records of
        // the one before. No document in these tests holds a usable thumbnail address, so an empty
        // folder and proxy will do.
        records = readDocument(QByteArray(document), pageUrl, thumbnails);
        return !records.empty();
    }
    MediaInfoList list() const
    {
        // Built anew on each call, in record order, and owning nothing.
        MediaInfoList shown;
        for (const std::unique_ptr<MediaInfo> &record : records)
            shown.append(record.get());
        return shown;
    }
};

} // namespace

TEST(DocumentReader, DurationReadingRules)
{
    // A duration counts only as a JSON number with a whole value in the signed 32-bit range. So
    // 212.0 and 1e3 pass as 212 and 1000, while 212.5, the quoted "212" and 2147483648, one past
    // the maximum, all read as 0.
    const struct {
        const char *value;
        qint64 expected;
    } cases[] = {
        {"212", 212},       {"212.0", 212}, {"212.5", 0}, {"\"212\"", 0},        {"null", 0},
        {"-5", -5},         {"true", 0},    {"[1]", 0},   {"2147483647", 2147483647},
        {"2147483648", 0},  {"-2147483648", -2147483648LL}, {"1e3", 1000},
    };
    Reader reader;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The value goes in as raw JSON text, so the inner quotes of a case decide whether it is a
        // string or a number.
        const QByteArray document = QByteArray("{\"title\": \"T\", \"duration\": ") + c.value + "}";
        // An unusable duration must not reject the document; the record is still made.
        ASSERT_TRUE(reader.read(document.constData()));
        ASSERT_EQ(reader.list().size(), 1);
        EXPECT_EQ(reader.list()[0]->Duration, c.expected);
    }
    ASSERT_TRUE(reader.read("{\"title\": \"T\"}"));
    EXPECT_EQ(reader.list()[0]->Duration, 0);
}

TEST(DocumentReader, SingleVideo)
{
    Reader reader;
    reader.pageUrl = QStringLiteral("http://example.test/page");
    ASSERT_TRUE(reader.read(R"({"title": "My Clip", "duration": 30, "url": "http://m/a.mp4", "ext": "mp4"})"));
    ASSERT_EQ(reader.list().size(), 1);
    const MediaInfo *info = reader.list()[0];
    EXPECT_EQ(info->Title, QStringLiteral("My Clip"));
    // The record keeps the page address; the document's own "url" goes to its single format below.
    EXPECT_EQ(info->Url, QStringLiteral("http://example.test/page"));
    EXPECT_EQ(info->Duration, 30);
    EXPECT_TRUE(info->ThumbnailPath.isEmpty());
    ASSERT_EQ(info->Formats.size(), 1);
    EXPECT_EQ(info->Formats[0]->Url, QStringLiteral("http://m/a.mp4"));
    EXPECT_EQ(info->Formats[0]->Ext, QStringLiteral("mp4"));
    // With neither codec key given, a format counts as carrying both streams.
    EXPECT_EQ(info->Formats[0]->Kind, AudioAndVideo);
    EXPECT_TRUE(info->RequestedFormats.isEmpty());
}

TEST(DocumentReader, PlaylistsByPresenceOfType)
{
    // The mere presence of "_type" makes a playlist, so null, "video" and 3 must give the same two
    // records as "playlist".
    const struct {
        const char *type;
    } cases[] = {{"\"playlist\""}, {"null"}, {"\"video\""}, {"3"}};
    Reader reader;
    reader.pageUrl = QStringLiteral("page");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QByteArray document = QByteArray("{\"_type\": ") + c.type +
                                    ", \"title\": \"List\", \"entries\": [{\"title\": \"Intro\", \"duration\": 5},"
                                    " {\"title\": \"Outro\", \"formats\": []}]}";
        ASSERT_TRUE(reader.read(document.constData()));
        ASSERT_EQ(reader.list().size(), 2);
        // Entry titles get a prefix with their zero-based position, which keeps equal titles
        // apart.
        EXPECT_EQ(reader.list()[0]->Title, QStringLiteral("PT(0)Intro"));
        EXPECT_EQ(reader.list()[0]->Duration, 5);
        EXPECT_EQ(reader.list()[1]->Title, QStringLiteral("PT(1)Outro"));
        // An empty "formats" array still counts as present, so the entry is not read as a
        // rendition of itself.
        EXPECT_EQ(reader.list()[1]->Formats.size(), 0);
        for (const MediaInfo *info : reader.list())
            EXPECT_EQ(info->Url, QStringLiteral("page"));
    }
}

TEST(DocumentReader, PlaylistEntriesThatAreNotObjects)
{
    Reader reader;
    // A null entry, numbers, and the last entry an object.
    QByteArrayList entries;
    // Thirteen entries take the index to 12, so a two-digit prefix is covered as well.
    for (int n = 0; n < 13; ++n)
        entries << "7";
    entries[1] = "null";
    entries[12] = R"({"title": "Outro"})";
    const QByteArray document = R"({"_type": "playlist", "entries": [)" + entries.join(',') + "]}";
    ASSERT_TRUE(reader.read(document.constData()));
    ASSERT_EQ(reader.list().size(), 13);
    // An entry that is no object keeps its place and index. It reads like an object without keys:
    // the bare prefix as title, and one format with blank fields, because no "formats" key is
    // present.
    const MediaInfo *empty = reader.list()[1];
    EXPECT_EQ(empty->Title, QStringLiteral("PT(1)"));
    EXPECT_EQ(empty->Duration, 0);
    EXPECT_TRUE(empty->ThumbnailPath.isEmpty());
    ASSERT_EQ(empty->Formats.size(), 1);
    const MediaFormat *format = empty->Formats[0];
    EXPECT_TRUE(format->Url.isEmpty() && format->Format.isEmpty() && format->Label.isEmpty() && format->Ext.isEmpty());
    EXPECT_EQ(format->FileSize, 0);
    EXPECT_EQ(format->Width, 0);
    EXPECT_EQ(format->Height, 0);
    EXPECT_EQ(format->Kind, AudioAndVideo);
    EXPECT_EQ(reader.list()[12]->Title, QStringLiteral("PT(12)Outro"));
}

TEST(DocumentReader, DocumentsThatYieldNoRecord)
{
    // These fail in two ways: some are not valid JSON (NaN, a comment, a cut-off array, a
    // traceback), others parse but hold no record, such as a top-level array or a "_type" without
    // a filled "entries" array.
    const char *documents[] = {
        R"({"_type": "video", "title": "T", "url": "u"})",
        R"({"_type": "playlist", "entries": []})",
        R"({"_type": "playlist", "entries": {"title": "x"}})",
        R"({"_type": "playlist"})",
        R"([{"title": "T"}])",
        "null",
        "",
        R"({"title": "T", "duration": NaN})",
        R"({"title": "T", "duration": Infinity})",
        "{\"title\": \"T\" /* comment */}",
        R"({"title": "T", "formats": [)",
        "Traceback (most recent call last):\n  File \"x\", line 1\nValueError: no\n",
        "\xff\xfe{}",
    };
    Reader reader;
    for (const char *document : documents) {
        SCOPED_TRACE(document);
        // Fills the reader first, so that records left over from an earlier read would show up
        // below.
        ASSERT_TRUE(reader.read(R"({"title": "previous"})"));
        EXPECT_FALSE(reader.read(document));
        EXPECT_TRUE(reader.list().isEmpty()) << "a failed read gives no records, not the earlier ones";
    }
}

TEST(DocumentReader, MistypedKeysReadAsEmpty)
{
    Reader reader;
    // A value of the wrong type costs only its own field; the document is still accepted.
    ASSERT_TRUE(reader.read(R"({"title": 5, "duration": "x", "thumbnail": 3, "formats": "none"})"));
    ASSERT_EQ(reader.list().size(), 1);
    const MediaInfo *info = reader.list()[0];
    EXPECT_TRUE(info->Title.isEmpty());
    EXPECT_EQ(info->Duration, 0);
    EXPECT_TRUE(info->ThumbnailPath.isEmpty());
    EXPECT_TRUE(info->Formats.isEmpty()) << "a non-array formats value still counts as present";
}

TEST(DocumentReader, NonAsciiTitleFromEscapes)
{
    Reader reader;
    ASSERT_TRUE(reader.read(R"({"title": "Caf\u00e9 \u2013 \u6771\u4eac \ud83c\udfac"})"));
    EXPECT_EQ(reader.list()[0]->Title, QString::fromUtf8("Café – 東京 🎬"));
}
