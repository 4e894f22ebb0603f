#include "logfile.h"
#include "logwriter.h"

#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// A writer that appends to a fresh file in its own temporary folder.
class WriterOnFile
{
public:
    explicit WriterOnFile(int threshold, const char *name = "Reelsiftlib")
        : m_path(m_folder.path() + QStringLiteral("/2022_05_05_Reelsiftlib.log"))
        , m_writer(&m_file, name, threshold)
    {
        m_opened = m_folder.isValid() && m_file.Open(QFile::encodeName(m_path).constData()) != nullptr;
    }

    bool IsOpen() const { return m_opened; }
    ILogWriter &Writer() { return m_writer; }
    QByteArray Content() const { return readWholeFile(m_path); }

private:
    QTemporaryDir m_folder;
    QString m_path;
    ILogFile m_file;
    ILogWriter m_writer;
    bool m_opened = false;
};

} // namespace

TEST(LogWriter, ThresholdDecidesWhichOperationsWrite)
{
    struct Case
    {
        int threshold;
        bool always;
        bool level0;
        bool level1;
        bool level2;
        bool level3;
    };
    const Case cases[] = {
        {INT_MIN, true, true, true, true, true},
        {-1, true, true, true, true, true},
        {0, true, true, true, true, true},
        {1, true, false, true, true, true},
        {2, true, false, false, true, true},
        {3, true, false, false, false, true},
        {4, true, false, false, false, false},
        {INT_MAX, true, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold);
        WriterOnFile log(c.threshold);
        ASSERT_TRUE(log.IsOpen());
        ILogWriter &writer = log.Writer();
        EXPECT_EQ(writer.Threshold(), c.threshold);

        writer.WriteAlways("a.cpp", "F", 1, "always");
        writer.WriteLevel0("a.cpp", "F", 2, "level 0");
        writer.WriteLevel1("a.cpp", "F", 3, "level 1");
        writer.WriteLevel2("a.cpp", "F", 4, "level 2");
        writer.WriteLevel3("a.cpp", "F", 5, "level 3");

        QByteArray expected;
        if (c.always)
            expected += "always\n";
        if (c.level0)
            expected += "level 0\n";
        if (c.level1)
            expected += "level 1\n";
        if (c.level2)
            expected += "level 2\n";
        if (c.level3)
            expected += "level 3\n";
        EXPECT_EQ(log.Content(), expected);
    }
}

TEST(LogWriter, LineIsTheMessageAndALineFeedOnly)
{
    WriterOnFile log(0);
    ASSERT_TRUE(log.IsOpen());

    log.Writer().WriteLevel1("parserthread.cpp", "ParserThread::WorkDownloadMode", 149, "DestPath:D:/media/");
    log.Writer().WriteLevel1("parserthread.cpp", "ParserThread::WorkDownloadMode", 150, "100% %s %d %% %n");
    log.Writer().WriteLevel1("parserthread.cpp", "ParserThread::WorkDownloadMode", 151, "");
    log.Writer().WriteLevel1(nullptr, nullptr, 0, "no source");
    log.Writer().WriteLevel1("a.cpp", "F", 1, nullptr);

    EXPECT_EQ(log.Content(), "DestPath:D:/media/\n100% %s %d %% %n\n\nno source\n\n");
}

TEST(LogWriter, KeepsItsOwnCopyOfTheName)
{
    char name[] = "Reelsiftlib";
    ILogWriter writer(nullptr, name, 0);
    name[0] = 'X';

    EXPECT_STREQ(writer.Name(), "Reelsiftlib");
    EXPECT_NE(writer.Name(), name);
    EXPECT_EQ(writer.Handle(), nullptr);
    EXPECT_STREQ(ILogWriter(nullptr, nullptr, 0).Name(), "");
}

TEST(LogWriter, MessageThatFillsTheLineIsWrittenWhole)
{
    WriterOnFile log(0);
    ASSERT_TRUE(log.IsOpen());
    const std::string longest(kLogBufferSize - 2, 'm');

    log.Writer().WriteAlways("a.cpp", "F", 1, longest.c_str());
    log.Writer().WriteAlways("a.cpp", "F", 2, "short");

    EXPECT_EQ(log.Content(), QByteArray::fromStdString(longest + "\nshort\n"));
}

TEST(LogWriter, OverlongMessageIsCutToWholeCharacters)
{
    struct Case
    {
        const char *prefix;
        const char *unit;
        int count;
    };
    const Case cases[] = {
        {"", "x", kLogBufferSize - 1},
        {"", "x", 3 * kLogBufferSize},
        {"", "\xc3\xa9", kLogBufferSize},          // é, cut between sequences
        {"a", "\xc3\xa9", kLogBufferSize},         // é, cut inside one
        {"", "\xe2\x82\xac", kLogBufferSize},      // €
        {"ab", "\xe2\x82\xac", kLogBufferSize},
        {"", "\xf0\x9f\x98\x80", kLogBufferSize},  // U+1F600
        {"abc", "\xf0\x9f\x98\x80", kLogBufferSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "prefix " << strlen(c.prefix) << " unit " << strlen(c.unit));
        WriterOnFile log(0);
        ASSERT_TRUE(log.IsOpen());
        std::string message = c.prefix;
        for (int i = 0; i < c.count; ++i)
            message += c.unit;

        log.Writer().WriteAlways("a.cpp", "F", 1, message.c_str());
        log.Writer().WriteAlways("a.cpp", "F", 2, "next");

        const QByteArray content = log.Content();
        ASSERT_TRUE(content.endsWith("\nnext\n"));
        const QByteArray line = content.left(content.size() - int(strlen("\nnext\n")));
        const int unit = int(strlen(c.unit));
        const int prefix = int(strlen(c.prefix));
        EXPECT_LE(line.size(), int(kLogBufferSize) - 2);
        EXPECT_GT(line.size(), int(kLogBufferSize) - 2 - unit);
        EXPECT_EQ((line.size() - prefix) % unit, 0);
        EXPECT_TRUE(QByteArray::fromStdString(message).startsWith(line));
        EXPECT_FALSE(line.contains('\n'));
    }
}

TEST(LogWriter, Utf8CutLengthStepsBackToTheStartOfASequence)
{
    struct Case
    {
        const char *text;
        std::size_t length;
        std::size_t expected;
    };
    const Case cases[] = {
        {"abcdef", 3, 3},
        {"a\xc3\xa9z", 1, 1},
        {"a\xc3\xa9z", 2, 1},
        {"a\xc3\xa9z", 3, 3},
        {"\xe2\x82\xac!", 1, 0},
        {"\xe2\x82\xac!", 2, 0},
        {"\xe2\x82\xac!", 3, 3},
        {"x\xf0\x9f\x98\x80!", 4, 1},
        {"x\xf0\x9f\x98\x80!", 5, 5},
        // Not UTF-8: a run of continuation bytes longer than any sequence.
        {"x\x80\x80\x80\x80\x80", 5, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Utf8CutLength(c.text, c.length), c.expected) << testing::PrintToString(c.text) << " at " << c.length;
}
