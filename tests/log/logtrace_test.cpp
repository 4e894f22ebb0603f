// Output kind 1: lines go to standard output. Each test points file
// descriptor 1 at a file for as long as it writes.

#include "logfile.h"
#include "logmanager.h"
#include "logwriter.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

class StandardOutputCapture
{
public:
    explicit StandardOutputCapture(const QString &path)
    {
        fflush(stdout);
        const int file = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0)
            return;
        m_saved = dup(STDOUT_FILENO);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    ~StandardOutputCapture() { Restore(); }

    bool IsActive() const { return m_saved >= 0; }

    void Restore()
    {
        if (m_saved < 0)
            return;
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved = -1;
};

} // namespace

TEST(LogTrace, WritesEachLineToStandardOutputUnchanged)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString captured = temp.path() + QStringLiteral("/stdout");
    ILogTrace trace;

    StandardOutputCapture capture(captured);
    ASSERT_TRUE(capture.IsActive());
    trace.Write("one\n");
    trace.Write(nullptr);
    trace.Write("two 100% %s\n");
    trace.Write("\n");
    capture.Restore();

    EXPECT_EQ(readWholeFile(captured), "one\ntwo 100% %s\n\n");
}

TEST(LogTrace, ManagerOfKindOneWritesToStandardOutputOnly)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/logs/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString captured = temp.path() + QStringLiteral("/stdout");
    CLogSimpleManager manager("Reelsiftlib", QFile::encodeName(folder).constData(), LogToStandardOutput, 0);
    ILogWriter *writer = manager.GetWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_NE(dynamic_cast<ILogTrace *>(manager.Handle()), nullptr);
    EXPECT_EQ(writer->Handle(), manager.Handle());

    StandardOutputCapture capture(captured);
    ASSERT_TRUE(capture.IsActive());
    writer->WriteLevel1("parserthread.cpp", "ParserThread::WorkDownloadMode", 149, "DestPath:/media/");
    writer->WriteAlways("parserthread.cpp", "ParserThread::WorkDownloadMode", 150, "");
    capture.Restore();

    EXPECT_EQ(readWholeFile(captured), "DestPath:/media/\n\n");
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
