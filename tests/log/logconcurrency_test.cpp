// Many threads log at once through the process-wide log. The log is opened
// once here, so this file holds a single test.

#include "logmanager.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 16;
constexpr int kLinesPerThread = 2000;

// Distinct content of varying length for every line, so that a torn or
// mixed line cannot pass for another.
std::string expectedLine(int thread, int number)
{
    const std::string payload(static_cast<std::size_t>((thread * 37 + number * 11) % 300),
                              static_cast<char>('a' + (thread + number) % 26));
    return "thread " + std::to_string(thread) + " line " + std::to_string(number) + " " + payload;
}

} // namespace

TEST(LogConcurrency, ThreadsWritingAtOnceKeepEveryLineWhole)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray folder = QFile::encodeName(temp.path() + QStringLiteral("/logs/"));
    CLogManager *manager = OpenLog("Concurrency", folder.constData(), 5, LogToFile, 0);
    ASSERT_NE(manager, nullptr);

    std::atomic<bool> go{false};
    std::atomic<int> otherManagers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            // Opening again while others write hands back the same log.
            if (OpenLog("Other", "/nonexistent/", 1, LogToStandardOutput, 3) != manager)
                ++otherManagers;
            for (int n = 0; n < kLinesPerThread; ++n) {
                const std::string line = expectedLine(t, n);
                REELSIFT_LOG("LogConcurrency::worker", "%s", line.c_str());
            }
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(otherManagers.load(), 0);

    const QStringList files = QDir(QFile::decodeName(folder)).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QByteArray content = readWholeFile(QFile::decodeName(folder) + files.front());
    ASSERT_TRUE(content.endsWith('\n'));
    const QList<QByteArray> lines = content.left(content.size() - 1).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLinesPerThread);

    // Each thread's lines come back complete, once each and in its order.
    std::vector<int> next(kThreads, 0);
    int bad = 0;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        bool threadOk = false;
        bool numberOk = false;
        const int thread = parts.size() == 5 ? parts[1].toInt(&threadOk) : -1;
        const int number = parts.size() == 5 ? parts[3].toInt(&numberOk) : -1;
        if (!threadOk || !numberOk || thread < 0 || thread >= kThreads || number != next[thread]
            || line.toStdString() != expectedLine(thread, number)) {
            if (++bad <= 5)
                ADD_FAILURE() << "unexpected line: " << line.left(120).constData();
            continue;
        }
        ++next[thread];
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(next, std::vector<int>(kThreads, kLinesPerThread));
}
