/*
 * Checks ILogFile against real files: a handle is opened on a path in a temporary folder, lines go
 * through it, and the file is read back by name, often while the handle is still open. The first
 * tests follow a handle from new to open, reopened, closed and destroyed; the later ones turn to
 * failed opens, file modes and links.
 */
#include "logfile.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

TEST(LogFile, NewHandleHasNoStreamAndDropsLines)
{
    ILogFile file;
    EXPECT_EQ(file.Stream(), nullptr);
    file.Write("dropped\n");
    file.Close();
    EXPECT_EQ(file.Stream(), nullptr);
}

TEST(LogFile, OpenCreatesTheFileAndEveryLineIsOnDiskAtOnce)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.path() + QStringLiteral("/2022_05_05_Reelsiftlib.log");
    ILogFile file;

    FILE *stream = file.Open(native(path).c_str());

    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file.Stream(), stream);
    EXPECT_TRUE(QFileInfo::exists(path));
    file.Write("first\n");
    // The handle is still open here, so the line is seen only if Write pushes it out of the
    // stream's buffer itself.
    EXPECT_EQ(readWholeFile(path), "first\n");
    // Percent signs must reach the file as they stand: used as a format, this text would read
    // arguments that were never passed.
    file.Write("100% %s %d\n");
    EXPECT_EQ(readWholeFile(path), "first\n100% %s %d\n");
    file.Write(nullptr);
    file.Write("");
    EXPECT_EQ(readWholeFile(path), "first\n100% %s %d\n");
}

TEST(LogFile, OpenAppendsToAnExistingFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.path() + QStringLiteral("/day.log");
    writeWholeFile(path, "from an earlier run\n");
    ILogFile file;
    ASSERT_NE(file.Open(native(path).c_str()), nullptr);

    file.Write("from this run\n");

    EXPECT_EQ(readWholeFile(path), "from an earlier run\nfrom this run\n");
}

TEST(LogFile, ReopeningClosesTheFirstFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString first = temp.path() + QStringLiteral("/first.log");
    const QString second = temp.path() + QStringLiteral("/second.log");
    ILogFile file;
    ASSERT_NE(file.Open(native(first).c_str()), nullptr);
    file.Write("one\n");

    // No Close comes between the two opens, so Open itself has to switch streams; later lines
    // belong to the second file alone.
    ASSERT_NE(file.Open(native(second).c_str()), nullptr);
    file.Write("two\n");

    EXPECT_EQ(readWholeFile(first), "one\n");
    EXPECT_EQ(readWholeFile(second), "two\n");
}

TEST(LogFile, CloseAndDestructionEndWriting)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.path() + QStringLiteral("/closed.log");
    auto file = std::make_unique<ILogFile>();
    ASSERT_NE(file->Open(native(path).c_str()), nullptr);
    file->Write("kept\n");

    file->Close();
    // Falls between Close and the next Open, so it must be missing at the end, while "kept"
    // survives because reopening appends.
    file->Write("after close\n");
    EXPECT_EQ(file->Stream(), nullptr);
    ASSERT_NE(file->Open(native(path).c_str()), nullptr);
    file->Write("reopened\n");
    file.reset();

    EXPECT_EQ(readWholeFile(path), "kept\nreopened\n");
}

TEST(LogFile, FileThatCannotBeOpenedLeavesAHandleWithoutStream)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.path() + QStringLiteral("/missing/day.log");
    ILogFile file;

    EXPECT_EQ(file.Open(native(path).c_str()), nullptr);
    EXPECT_EQ(file.Open(nullptr), nullptr);

    EXPECT_EQ(file.Stream(), nullptr);
    file.Write("dropped\n");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("/missing")));
}

namespace {

// Sets the process's file creation mask for one scope: with none, the modes
// seen are the ones the code asks for.
class CreationMask
{
public:
    explicit CreationMask(mode_t mask)
        : m_saved(umask(mask))
    {
    }
    ~CreationMask() { umask(m_saved); }

private:
    mode_t m_saved;
};

// Uses lstat, so a link would report its own bits and not its target's. The mask 07777 drops the
// file type; a failed call gives 0, which matches no mode expected here.
mode_t permissions(const QString &path)
{
    struct stat info;
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST(LogFile, FileIsForItsOwnerOnlyWhetherNewOrKept)
{
    // With a mask of 077 in force, a request for 0666 would also end up as 0600 and hide the
    // difference this test looks for.
    const CreationMask noMask(0);
    const struct {
        const char *name;
        int earlierMode; // -1: no earlier file
    } cases[] = {{"new file", -1}, {"kept, readable by all", 0644}, {"kept, writable by all", 0666},
                 {"kept, already private", 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString path = temp.path() + QStringLiteral("/2022_05_05_Reelsiftlib.log");
        if (c.earlierMode >= 0) {
            writeWholeFile(path, "earlier\n");
            ASSERT_EQ(chmod(native(path).c_str(), static_cast<mode_t>(c.earlierMode)), 0);
        }
        ILogFile file;
        // A creation mode has no effect on a file that already exists, so a kept 0644 or 0666 file
        // reaches 0600 only if its mode is changed separately.
        ASSERT_NE(file.Open(native(path).c_str()), nullptr);
        file.Write("line\n");
        EXPECT_EQ(permissions(path), 0600u);
        EXPECT_EQ(readWholeFile(path), c.earlierMode >= 0 ? "earlier\nline\n" : "line\n");
    }
}

TEST(LogFile, LinkInTheFilesPlaceIsNotFollowed)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString target = temp.path() + QStringLiteral("/elsewhere");
    writeWholeFile(target, "not the log's\n");
    ASSERT_EQ(chmod(native(target).c_str(), 0644), 0);
    const QString path = temp.path() + QStringLiteral("/day.log");
    ASSERT_EQ(symlink(native(target).c_str(), native(path).c_str()), 0);

    ILogFile file;
    // The target exists and its owner may write to it, so an open that followed the link would
    // succeed. Both contents and mode are checked, since either could be changed through the link.
    EXPECT_EQ(file.Open(native(path).c_str()), nullptr);
    file.Write("dropped\n");

    EXPECT_EQ(readWholeFile(target), "not the log's\n");
    EXPECT_EQ(permissions(target), 0644u);
}
