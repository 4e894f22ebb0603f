/*
 * Checks the helpers that resolve and create the log folder, compose and recognise dated file
 * names, list a folder and delete old logs. The tests build small trees in temporary folders and
 * set file times through setLastWrite, so that a file's age is known to the second. Edges of the
 * age limit go through RemoveOldLogsAt, which takes the current time as an argument; RemoveOldLogs
 * reads the clock itself and is tested with a day to spare. Current folder and creation mask
 * belong to the whole process, so the tests that change them put them back.
 */
#include "logfolder.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <map>

namespace {

constexpr int64_t kDay = 86400;

std::string native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Sets access and modification time alike, to a whole second, because ages are compared at a
// precision of one second. An ASSERT in a helper returns only from the helper: on failure the
// calling test carries on with the file's old time.
void setLastWrite(const QString &path, int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, native(path).c_str(), times, 0), 0) << native(path);
}

// Restores the process's current folder when it goes out of scope.
class CurrentFolderGuard
{
public:
    CurrentFolderGuard()
        : m_saved(QDir::currentPath())
    {
    }
    ~CurrentFolderGuard() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

} // namespace

TEST(LogFolder, GivenFolderGetsASeparatorOnlyWhenItLacksOne)
{
    // Only the last character decides, and a backslash counts as a separator too: "logs\" stays as
    // it is, while "a\b/c" gains a slash in spite of the separators inside it.
    const std::pair<const char *, const char *> cases[] = {
        {"logs", "logs/"},
        {"logs/", "logs/"},
        {"logs\\", "logs\\"},
        {"/var/log/host", "/var/log/host/"},
        {"D:/logs", "D:/logs/"},
        {"a\\b/c", "a\\b/c/"},
        {"/", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveLogFolder(c.first), c.second) << c.first;
}

TEST(LogFolder, NullOrEmptyFolderMeansLogBesideTheExecutable)
{
    const std::string expected = native(QCoreApplication::applicationDirPath()) + "/log/";
    // ExecutableFolder() has to end in a separator, since "log/" is joined straight onto it.
    // applicationDirPath() needs an existing QCoreApplication, so the test program must have
    // created one.
    EXPECT_EQ(ExecutableFolder() + "log/", expected);
    EXPECT_EQ(ResolveLogFolder(nullptr), expected);
    EXPECT_EQ(ResolveLogFolder(""), expected);
}

TEST(LogFolder, CreationMakesEveryMissingLevel)
{
    // The cases cover a missing final separator, an empty level between two slashes, which must
    // not end the creation early, and a backslash that ends a level instead of becoming part of
    // its name.
    const char *cases[] = {"a/b/c/", "d/e", "f//g/", "h\\"};
    for (const char *relative : cases) {
        SCOPED_TRACE(relative);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const std::string folder = ResolveLogFolder((native(temp.path()) + "/" + relative).c_str());

        CreateLogFolder(folder.c_str());

        // The last level is the text before its final separator.
        EXPECT_TRUE(QFileInfo(QFile::decodeName(folder.substr(0, folder.size() - 1).c_str())).isDir());
    }
}

TEST(LogFolder, CreationOfARelativeFolderStartsInTheCurrentFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Declared after the temporary folder and so destroyed before it: the process leaves the
    // folder before that is removed.
    CurrentFolderGuard guard;
    ASSERT_TRUE(QDir::setCurrent(temp.path()));

    CreateLogFolder("rel/one/");

    EXPECT_TRUE(QFileInfo(temp.path() + QStringLiteral("/rel/one")).isDir());
}

TEST(LogFolder, CreationStopsAtALevelThatCannotBeMade)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString blocker = temp.path() + QStringLiteral("/blocker");
    writeWholeFile(blocker, "a file, not a folder");

    CreateLogFolder((native(blocker) + "/sub/deeper/").c_str());
    // The folder exists already, so this call must change nothing; the listing at the end would
    // show any stray entry from either call.
    CreateLogFolder((native(temp.path()) + "/").c_str());

    EXPECT_TRUE(QFileInfo(blocker).isFile());
    EXPECT_EQ(readWholeFile(blocker), "a file, not a folder");
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("blocker")});
}

TEST(LogFolder, LogFileNameForm)
{
    // The form is four, two and two digits joined by underscores, one more underscore, a name of
    // at least one character and a lower-case ".log". Digits are not checked as a date, so
    // 0000_00_00 passes, and the name may hold dots, as in "a.b". Names that fail here are never
    // deleted as old logs, however old the file is.
    const std::pair<const char *, bool> cases[] = {
        {"2022_05_05_Reelsiftlib.log", true},
        {"2022_05_05_APP.log", true},
        {"0000_00_00_x.log", true},
        {"2022_05_05_a.b.log", true},
        {"2022_05_05_.log", false},
        {"2022_05_05_Reelsiftlib.txt", false},
        {"2022_05_05_Reelsiftlib.LOG", false},
        {"2022-05-05_Reelsiftlib.log", false},
        {"22_05_05_Reelsiftlib.log", false},
        {"2022_5_05_Reelsiftlib.log", false},
        {"2022_05_5_Reelsiftlib.log", false},
        {"2022_05_05Reelsiftlib.log", false},
        {"x2022_05_05_Reelsiftlib.log", false},
        {".2022_05_05_Reelsiftlib.log", false},
        {"notes.log", false},
        {".log", false},
        {"", false},
        {".", false},
        {"..", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsLogFileName(c.first), c.second) << c.first;
    EXPECT_FALSE(IsLogFileName(nullptr));
}

TEST(LogFolder, FilePathHasTheDateAndTheDoubledSeparator)
{
    struct Case
    {
        const char *folder;
        int year;
        int month;
        int day;
        const char *name;
        const char *expected;
    };
    // The folder keeps its own separator and a slash is added regardless, so "/" gives "//" and
    // "rel\" gives "rel\/". Numbers are padded with zeros: year 987 becomes 0987 and month 1
    // becomes 01.
    const Case cases[] = {
        {"/apps/host/log/", 2022, 5, 5, "Reelsiftlib", "/apps/host/log//2022_05_05_Reelsiftlib.log"},
        {"D:/logs/", 1999, 12, 31, "APP", "D:/logs//1999_12_31_APP.log"},
        {"rel\\", 2024, 1, 9, "x", "rel\\/2024_01_09_x.log"},
        {"/", 987, 10, 1, "Old", "//0987_10_01_Old.log"},
    };
    for (const Case &c : cases) {
        std::tm date = {};
        // std::tm counts years from 1900 and months from 0, so December 1999 is stored as 99 and
        // 11, and the year 987 as -913.
        date.tm_year = c.year - 1900;
        date.tm_mon = c.month - 1;
        date.tm_mday = c.day;
        char path[kLogPathSize];
        EXPECT_TRUE(ComposeLogFilePath(path, sizeof(path), c.folder, date, c.name));
        EXPECT_STREQ(path, c.expected);
    }
}

TEST(LogFolder, OverlongFilePathIsCutToItsBuffer)
{
    // At 602 characters the folder alone has to fill the buffer: the comparison with its prefix
    // below holds only while kLogPathSize is at most 603.
    const std::string folder = "/" + std::string(600, 'f') + "/";
    std::tm date = {};
    date.tm_year = 122;
    date.tm_mon = 4;
    date.tm_mday = 5;
    // Guard bytes behind the buffer show any write past its end.
    char memory[kLogPathSize + 64];
    memset(memory, 'G', sizeof(memory));

    EXPECT_FALSE(ComposeLogFilePath(memory, kLogPathSize, folder.c_str(), date, "Reelsiftlib"));

    // A cut path is still terminated, with the last byte of the buffer kept for the null, and
    // false tells the caller that it was cut.
    EXPECT_EQ(strlen(memory), kLogPathSize - 1);
    EXPECT_EQ(std::string(memory), folder.substr(0, kLogPathSize - 1));
    EXPECT_EQ(std::string(memory + kLogPathSize, 64), std::string(64, 'G'));
}

TEST(FileFinder, ListsEveryEntryWithItsAttributes)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path() + QLatin1Char('/');
    writeWholeFile(base + QStringLiteral("plain.txt"), "12345");
    writeWholeFile(base + QStringLiteral(".hidden"), "");
    writeWholeFile(base + QStringLiteral("2022_05_05_Reelsiftlib.log"), "line\n");
    ASSERT_TRUE(QDir().mkdir(base + QStringLiteral("sub")));
    setLastWrite(base + QStringLiteral("plain.txt"), 1000000000);
    setLastWrite(base + QStringLiteral("sub"), 1200000000);

    // The same folder is listed without and with its final separator; Folder() must give the form
    // with one separator both times.
    for (const QString &folder : {temp.path(), base}) {
        SCOPED_TRACE(native(folder));
        CFileFinder finder;
        std::map<std::string, FileFindData> found;
        FileFindData entry;
        // FindFirst fills the entry with the first result and FindNext with each later one, so the
        // body runs once per entry and not at all when FindFirst fails.
        for (bool more = finder.FindFirst(native(folder).c_str(), entry); more; more = finder.FindNext(entry)) {
            EXPECT_EQ(found.count(entry.name), 0u) << entry.name;
            found[entry.name] = entry;
        }
        // Reaching the end does not close the finder; it stays open and keeps its folder until
        // Close.
        EXPECT_TRUE(finder.IsOpen());
        EXPECT_EQ(finder.Folder(), native(base));

        // Four entries made above plus "." and "..", which a listing includes and callers have to
        // skip themselves.
        ASSERT_EQ(found.size(), 6u);
        const FileFindData &plain = found["plain.txt"];
        EXPECT_FALSE(plain.isFolder);
        EXPECT_FALSE(plain.isHidden);
        EXPECT_TRUE(plain.isRegularFile);
        EXPECT_EQ(plain.size, 5);
        EXPECT_EQ(plain.lastWriteTime, 1000000000);
        EXPECT_EQ(plain.accessTime, 1000000000);
        // utimensat cannot set a creation time, so no exact value can be expected here.
        EXPECT_GT(plain.creationTime, 0);
        const FileFindData &hidden = found[".hidden"];
        EXPECT_TRUE(hidden.isHidden);
        EXPECT_TRUE(hidden.isRegularFile);
        EXPECT_EQ(hidden.size, 0);
        EXPECT_EQ(found["2022_05_05_Reelsiftlib.log"].size, 5);
        const FileFindData &sub = found["sub"];
        EXPECT_TRUE(sub.isFolder);
        EXPECT_FALSE(sub.isRegularFile);
        EXPECT_EQ(sub.lastWriteTime, 1200000000);
        for (const char *self : {".", ".."}) {
            EXPECT_TRUE(found[self].isFolder) << self;
            EXPECT_TRUE(found[self].isHidden) << self;
        }

        EXPECT_FALSE(finder.FindNext(entry));
        finder.Close();
        EXPECT_FALSE(finder.IsOpen());
        EXPECT_TRUE(finder.Folder().empty());
        EXPECT_FALSE(finder.FindNext(entry));
    }
}

TEST(FileFinder, MissingFolderFindsNothing)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    CFileFinder finder;
    FileFindData entry;
    // A marker value: a search that finds nothing must leave the caller's entry as it was.
    entry.name = "untouched";

    EXPECT_FALSE(finder.FindFirst(native(temp.path() + QStringLiteral("/missing")).c_str(), entry));
    EXPECT_FALSE(finder.FindFirst("", entry));
    EXPECT_FALSE(finder.FindFirst(nullptr, entry));

    EXPECT_FALSE(finder.IsOpen());
    EXPECT_TRUE(finder.Folder().empty());
    EXPECT_FALSE(finder.FindNext(entry));
    EXPECT_EQ(entry.name, "untouched");
}

TEST(FileFinder, NewListingReplacesAnOpenOne)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    writeWholeFile(second.path() + QStringLiteral("/only"), "");
    CFileFinder finder;
    FileFindData entry;
    ASSERT_TRUE(finder.FindFirst(native(first.path()).c_str(), entry));

    QSet<QString> names;
    // Starts a second listing while the first is still unfinished and without a Close. An entry
    // left over from the first folder would show up as a wrong or repeated name; the set below
    // only catches the wrong ones.
    for (bool more = finder.FindFirst(native(second.path()).c_str(), entry); more; more = finder.FindNext(entry))
        names.insert(QString::fromStdString(entry.name));

    EXPECT_EQ(finder.Folder(), native(second.path()) + "/");
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("only")}));
}

TEST(RemoveOldLogs, AgeLimitIsInclusiveAndOnlyRegularLogFilesGo)
{
    struct Case
    {
        const char *name;
        int64_t age;
        bool kept;
    };
    // The limit of 5 days is 432000 seconds: an age of 432000 goes, 431999 stays. Age comes from
    // the file's last write, not from the date in its name, so 2022_05_08 written just now is
    // kept. The age of -100 is a file time ahead of the clock; handled as an unsigned number it
    // would look huge and the file would be lost.
    const Case files[] = {
        {"2022_05_05_Reelsiftlib.log", 5 * kDay, false},
        {"2022_05_06_Reelsiftlib.log", 5 * kDay - 1, true},
        {"2010_01_01_Reelsiftlib.log", 4000 * kDay, false},
        {"2022_05_08_Reelsiftlib.log", 0, true},
        {"2022_05_09_Reelsiftlib.log", -100, true},
        {"2022_05_10_APP.log", 5 * kDay + 1, false},
        {"notes.txt", 4000 * kDay, true},
        {"2022_05_05_.log", 4000 * kDay, true},
        {"2022_05_05_Reelsiftlib.log.bak", 4000 * kDay, true},
        {".2022_05_05_Reelsiftlib.log", 4000 * kDay, true},
    };
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path() + QLatin1Char('/');
    // Read once and used both for the file times and for the call, so the one-second edges hold
    // however long the test runs.
    const int64_t now = static_cast<int64_t>(time(nullptr));
    for (const Case &c : files) {
        writeWholeFile(base + QString::fromUtf8(c.name), "x\n");
        setLastWrite(base + QString::fromUtf8(c.name), now - c.age);
    }
    // An old sub-folder, even one named like a log, stays with its content.
    const QString sub = base + QStringLiteral("2010_01_01_Folder.log");
    ASSERT_TRUE(QDir().mkdir(sub));
    writeWholeFile(sub + QStringLiteral("/2010_01_01_Inner.log"), "x\n");
    setLastWrite(sub + QStringLiteral("/2010_01_01_Inner.log"), now - 4000 * kDay);
    // Set last, because creating the inner file updates the folder's own modification time.
    setLastWrite(sub, now - 4000 * kDay);
    // So does anything else that is not a regular file.
    const QString pipe = base + QStringLiteral("2010_01_01_Pipe.log");
    // A pipe is given its time by path, without being opened; opening one for reading or writing
    // alone could block until another process took the other end.
    ASSERT_EQ(mkfifo(native(pipe).c_str(), 0600), 0);
    setLastWrite(pipe, now - 4000 * kDay);

    RemoveOldLogsAt(native(temp.path()).c_str(), 5, now);

    for (const Case &c : files)
        EXPECT_EQ(QFileInfo::exists(base + QString::fromUtf8(c.name)), c.kept) << c.name;
    EXPECT_TRUE(QFileInfo(sub).isDir());
    EXPECT_TRUE(QFileInfo::exists(sub + QStringLiteral("/2010_01_01_Inner.log")));
    EXPECT_TRUE(QFileInfo::exists(pipe));
}

TEST(RemoveOldLogs, AgeLimitIsDaysTimesADayAsAnUnsigned32BitProduct)
{
    struct Case
    {
        int days;
        int64_t age;
        bool deleted;
    };
    // 2^32 seconds are about 136 years: `now` lies far enough ahead of 1970
    // for the file times of the wrapped limits.
    const int64_t now = 5000000000;
    // The limit is days * 86400 kept to 32 bits, and a file goes when its age is at least that.
    // Thus 49711 days, past 2^32, shrink to 63104 seconds, about 17.5 hours, while -1 turns into
    // some 136 years. Zero days deletes a file written at this very second but keeps one dated a
    // second ahead.
    const Case cases[] = {
        {1, kDay, true},
        {1, kDay - 1, false},
        {0, 0, true},
        {0, -1, false},
        {-1, 4294880896, true},      // (uint32_t)(-86400)
        {-1, 4294880895, false},
        {49710, 4294944000, true},   // the largest product below 2^32
        {49710, 4294943999, false},
        {49711, 63104, true},        // 4295030400 wraps to 63104
        {49711, 63103, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "days " << c.days << " age " << c.age);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString file = temp.path() + QStringLiteral("/2022_05_05_Reelsiftlib.log");
        writeWholeFile(file, "x\n");
        // For the short ages this time lies beyond 2^32 seconds, so both time_t and the file
        // system of the temporary folder must hold more than 32 bits.
        setLastWrite(file, now - c.age);

        RemoveOldLogsAt((native(temp.path()) + "/").c_str(), c.days, now);

        EXPECT_EQ(QFileInfo::exists(file), !c.deleted);
    }
}

TEST(RemoveOldLogs, MeasuresAgainstTheCurrentTime)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString oldFile = temp.path() + QStringLiteral("/2022_05_05_Reelsiftlib.log");
    const QString recentFile = temp.path() + QStringLiteral("/2022_05_06_Reelsiftlib.log");
    const int64_t now = static_cast<int64_t>(time(nullptr));
    writeWholeFile(oldFile, "x\n");
    writeWholeFile(recentFile, "x\n");
    // Six and four days leave a day on either side of the limit of five, so the time that passes
    // before the call cannot change the result.
    setLastWrite(oldFile, now - 6 * kDay);
    setLastWrite(recentFile, now - 4 * kDay);

    RemoveOldLogs(native(temp.path()).c_str(), 5);

    EXPECT_FALSE(QFileInfo::exists(oldFile));
    EXPECT_TRUE(QFileInfo::exists(recentFile));
}

TEST(RemoveOldLogs, NullEmptyOrMissingFolderTouchesNothing)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString old = temp.path() + QStringLiteral("/2010_01_01_Reelsiftlib.log");
    writeWholeFile(old, "x\n");
    setLastWrite(old, 1000000000);
    const QString missing = temp.path() + QStringLiteral("/missing");
    CurrentFolderGuard guard;
    // Makes the folder with the old log the current one: if null or "" were taken to mean the
    // current folder, the log would be deleted and the check below would fail.
    ASSERT_TRUE(QDir::setCurrent(temp.path()));

    RemoveOldLogs(nullptr, 5);
    RemoveOldLogs("", 5);
    RemoveOldLogs(native(missing).c_str(), 5);

    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(LogFolder, CreatedLevelsAreForTheOwnerOnlyAndExistingOnesKeepTheirMode)
{
    // With the mask cleared, the modes seen are those CreateLogFolder asks for; a mask of 077
    // would turn even 0777 into 0700.
    const mode_t savedMask = umask(0);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString existing = temp.path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkdir(existing));
    // Sets the mode outright, so that the later check for 0755 does not depend on what mkdir
    // chose.
    ASSERT_EQ(chmod(native(existing).c_str(), 0755), 0);

    CreateLogFolder((native(existing) + "/state/log/").c_str());
    umask(savedMask);

    // Returns 0 when stat fails, so a level that was never created fails the comparison with 0700.
    const auto mode = [](const QString &path) {
        struct stat info;
        return stat(native(path).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    EXPECT_EQ(mode(existing), 0755u);
    EXPECT_EQ(mode(existing + QStringLiteral("/state")), 0700u);
    EXPECT_EQ(mode(existing + QStringLiteral("/state/log")), 0700u);
}
