// Writing a message must not allocate. Every allocation made on the testing
// thread while counting is on is counted: through the sanitizer's allocation
// hook when the allocator is a sanitizer's, otherwise by interposing malloc.

#include "logmanager.h"
#include "logwriter.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void noteAllocation()
{
    if (t_counting)
        ++t_allocations;
}

class AllocationCount
{
public:
    AllocationCount()
    {
        t_allocations = 0;
        t_counting = true;
    }
    ~AllocationCount() { t_counting = false; }

    long Stop()
    {
        t_counting = false;
        return t_allocations;
    }
};

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LOG_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LOG_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef LOG_TEST_SANITIZER_ALLOCATOR

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                                         void (*freeHook)(const volatile void *));

namespace {

void onMalloc(const volatile void *, size_t)
{
    noteAllocation();
}

void onFree(const volatile void *)
{
}

const int s_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

} // namespace

#else

// glibc's own allocator keeps serving every block; these only count. free
// needs no wrapper because the blocks are glibc's.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);

void *malloc(size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc(block, size);
}
}

#endif

TEST(LogAllocation, CounterSeesAllocations)
{
    // Called through volatile pointers so the compiler cannot drop the pairs.
    void *(*volatile allocate)(size_t) = malloc;
    void (*volatile release)(void *) = free;

    AllocationCount count;
    void *block = allocate(64);
    std::string *text = new std::string(200, 'x');
    const long counted = count.Stop();
    delete text;
    release(block);

    EXPECT_GE(counted, 2);
}

TEST(LogAllocation, WritingMessagesAllocatesNothing)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray folder = QFile::encodeName(temp.path() + QLatin1Char('/'));
    ASSERT_NE(OpenLog("Allocation", folder.constData(), 5, LogToFile, 0), nullptr);
    // The stream's buffer is made by its first write.
    REELSIFT_LOG("LogAllocation", "%s", "warm-up");
    const std::string longest(kLogBufferSize - 2, 'l');
    const std::string overlong(3 * kLogBufferSize, 'o');
    constexpr int kLines = 1000;

    AllocationCount count;
    for (int i = 0; i < kLines; ++i)
        REELSIFT_LOG("LogAllocation", "line %d of %s: %c %x %5.2f 100%%", i, "many", 'a' + i % 26, i, i / 3.0);
    REELSIFT_LOG("LogAllocation", "%s", longest.c_str());
    REELSIFT_LOG("LogAllocation", "%s", overlong.c_str());
    const long counted = count.Stop();

    EXPECT_EQ(counted, 0);
    const QStringList files = QDir(temp.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QList<QByteArray> lines = readWholeFile(temp.path() + QLatin1Char('/') + files.front()).split('\n');
    ASSERT_EQ(lines.size(), 1 + kLines + 2 + 1);
    EXPECT_EQ(lines[1], "line 0 of many: a 0  0.00 100%");
    EXPECT_EQ(lines[kLines], QByteArray("line 999 of many: l 3e7 333.00 100%"));
    EXPECT_EQ(lines[kLines + 1].size(), int(kLogBufferSize) - 2);
    EXPECT_EQ(lines[kLines + 2].size(), int(kLogBufferSize) - 2);
}
