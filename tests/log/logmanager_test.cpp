#include "logfile.h"
#include "logfolder.h"
#include "logmanager.h"
#include "logwriter.h"

#include "testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <memory>

namespace {

// Whether a file descriptor of this process refers to `path`.
bool isOpenInThisProcess(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    DIR *descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(descriptors)) {
        const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QFile::decodeName(entry->d_name));
        if (!link.isEmpty() && link == target)
            found = true;
    }
    closedir(descriptors);
    return found;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString datedName(const QDate &date, const QString &name)
{
    return date.toString(QStringLiteral("yyyy_MM_dd_")) + name + QStringLiteral(".log");
}

} // namespace

TEST(LogSimpleManager, FileKindAppendsToTheDayFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');

    const QDate before = QDate::currentDate();
    CLogSimpleManager manager("Reelsiftlib", QFile::encodeName(folder).constData(), LogToFile, 0);
    const QDate after = QDate::currentDate();

    ILogWriter *writer = manager.GetWriter();
    ASSERT_NE(writer, nullptr);
    auto *file = dynamic_cast<ILogFile *>(manager.Handle());
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->Stream(), nullptr);
    EXPECT_EQ(writer->Handle(), file);
    EXPECT_STREQ(writer->Name(), "Reelsiftlib");
    EXPECT_EQ(writer->Threshold(), 0);

    writer->WriteLevel1("parserthread.cpp", "ParserThread::WorkDownloadMode", 149, "DestPath:D:/media/");
    writer->WriteLevel0("parserthread.cpp", "ParserThread::WorkDownloadMode", 150, "second");

    const QStringList names = entries(folder);
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names.front() == datedName(before, QStringLiteral("Reelsiftlib"))
                || names.front() == datedName(after, QStringLiteral("Reelsiftlib")))
        << names.front().toStdString();
    EXPECT_EQ(readWholeFile(folder + names.front()), "DestPath:D:/media/\nsecond\n");
}

TEST(LogSimpleManager, OtherKindsHaveNeitherHandleNorWriter)
{
    for (int kind : {0, 3, -1, 42}) {
        SCOPED_TRACE(kind);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());

        CLogSimpleManager manager("Reelsiftlib", QFile::encodeName(temp.path() + QLatin1Char('/')).constData(), kind, 0);

        EXPECT_EQ(manager.GetWriter(), nullptr);
        EXPECT_EQ(manager.Handle(), nullptr);
        EXPECT_TRUE(entries(temp.path()).isEmpty());
    }
}

TEST(LogSimpleManager, FileThatCannotBeOpenedDropsLines)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/missing/");

    CLogSimpleManager manager("Reelsiftlib", QFile::encodeName(folder).constData(), LogToFile, 0);

    ILogWriter *writer = manager.GetWriter();
    ASSERT_NE(writer, nullptr);
    auto *file = dynamic_cast<ILogFile *>(manager.Handle());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Stream(), nullptr);
    writer->WriteLevel1("a.cpp", "F", 1, "dropped");
    EXPECT_TRUE(entries(temp.path()).isEmpty());
}

TEST(LogSimpleManager, OverlongFilePathIsCutToItsBuffer)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Two long levels keep each name within the file system's limit.
    const QString folder = temp.path() + QLatin1Char('/') + QString(200, QLatin1Char('d')) + QLatin1Char('/')
        + QString(200, QLatin1Char('e')) + QLatin1Char('/');
    CreateLogFolder(QFile::encodeName(folder).constData());
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // A name that makes the whole path six characters too long, so the cut
    // takes ".log" and two characters of the name.
    const int nameLength = int(kLogPathSize - 1) + 6 - (folder.size() + 1 + 11 + 4);
    ASSERT_GT(nameLength, 2);
    const QByteArray name(nameLength, 'n');

    const QDate before = QDate::currentDate();
    CLogSimpleManager manager(name.constData(), QFile::encodeName(folder).constData(), LogToFile, 0);
    const QDate after = QDate::currentDate();
    ASSERT_NE(manager.GetWriter(), nullptr);
    manager.GetWriter()->WriteLevel1("a.cpp", "F", 1, "cut path");

    const QStringList names = entries(folder);
    ASSERT_EQ(names.size(), 1);
    const QString full = folder + QLatin1Char('/') + names.front();
    EXPECT_EQ(full.size(), int(kLogPathSize) - 1);
    EXPECT_TRUE(datedName(before, QString::fromLatin1(name)).startsWith(names.front())
                || datedName(after, QString::fromLatin1(name)).startsWith(names.front()));
    EXPECT_EQ(names.front().size(), 11 + nameLength - 2);
    EXPECT_EQ(readWholeFile(full), "cut path\n");
}

TEST(LogSimpleManager, DeletingTheManagerClosesItsFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');
    auto manager = std::make_unique<CLogSimpleManager>("Reelsiftlib", QFile::encodeName(folder).constData(), LogToFile, 0);
    ASSERT_NE(manager->GetWriter(), nullptr);
    manager->GetWriter()->WriteAlways("a.cpp", "F", 1, "last line");
    const QStringList names = entries(folder);
    ASSERT_EQ(names.size(), 1);
    const QString path = folder + names.front();
    ASSERT_TRUE(isOpenInThisProcess(path));

    manager.reset();

    EXPECT_FALSE(isOpenInThisProcess(path));
    EXPECT_EQ(readWholeFile(path), "last line\n");
}

TEST(LogSimpleManager, FilePathNamesTheFileThatGetsTheLines)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QLatin1Char('/');
    const QByteArray folderText = QFile::encodeName(folder);

    CLogSimpleManager file("Reelsiftlib", folderText.constData(), LogToFile, 0);
    ASSERT_NE(file.GetWriter(), nullptr);
    file.GetWriter()->WriteLevel1("a.cpp", "F", 1, "into the file");
    const QStringList names = entries(folder);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(QString::fromStdString(file.FilePath()), folder + QLatin1Char('/') + names.front());
    EXPECT_EQ(readWholeFile(QString::fromStdString(file.FilePath())), "into the file\n");

    EXPECT_EQ(CLogSimpleManager("Reelsiftlib", folderText.constData(), LogToStandardOutput, 0).FilePath(), "");
    EXPECT_EQ(CLogSimpleManager("Reelsiftlib", folderText.constData(), 0, 0).FilePath(), "");
    const QByteArray missing = QFile::encodeName(temp.path() + QStringLiteral("/missing/"));
    EXPECT_EQ(CLogSimpleManager("Reelsiftlib", missing.constData(), LogToFile, 0).FilePath(), "");
}
