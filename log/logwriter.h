#pragma once

#include <cstddef>
#include <memory>

class ILogHandle;

// Size of the writer's line buffer and of the process-wide message buffer.
// A line holds at most kLogBufferSize - 2 bytes of message, its line feed
// and the terminating zero.
constexpr std::size_t kLogBufferSize = 10240;

// Filters messages by level and passes each as one line, the message followed
// by a line feed, to its handle. The source position arguments are accepted
// for the callers' sake and are not written.
//
// A writer is not locked: callers that share one keep their calls apart.
class ILogWriter
{
public:
    // `handle` is not owned and may be null; `name` is copied.
    ILogWriter(ILogHandle *handle, const char *name, int threshold);
    virtual ~ILogWriter();
    ILogWriter(const ILogWriter &) = delete;
    ILogWriter &operator=(const ILogWriter &) = delete;

    // Writes whatever the threshold.
    virtual void WriteAlways(const char *file, const char *function, int line, const char *message);
    // Each writes when the threshold is at most its level.
    virtual void WriteLevel1(const char *file, const char *function, int line, const char *message);
    virtual void WriteLevel3(const char *file, const char *function, int line, const char *message);
    virtual void WriteLevel2(const char *file, const char *function, int line, const char *message);
    virtual void WriteLevel0(const char *file, const char *function, int line, const char *message);

    int Threshold() const { return m_threshold; }
    ILogHandle *Handle() const { return m_handle; }
    const char *Name() const { return m_name.get(); }

private:
    void WriteAtLevel(int level, const char *message);
    void Emit(const char *message);

    int m_threshold = 0;
    ILogHandle *m_handle = nullptr;
    std::unique_ptr<char[]> m_name;
    std::unique_ptr<char[]> m_lineBuffer;
};

// How many of the first `length` bytes of `text` to keep when `text` must be
// cut there, so that the cut does not split a UTF-8 sequence. `text` must
// hold at least `length + 1` bytes.
std::size_t Utf8CutLength(const char *text, std::size_t length);
