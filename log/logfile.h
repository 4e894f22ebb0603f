#pragma once

#include <cstdio>

#include <sys/types.h>

// Modes of the log's file and of the folders the log creates for it.
constexpr mode_t kLogFileMode = 0600;
constexpr mode_t kLogFolderMode = 0700;

// Destination of finished log lines.
class ILogHandle
{
public:
    virtual ~ILogHandle() = default;
    virtual void Write(const char *line) = 0;

protected:
    ILogHandle() = default;
    ILogHandle(const ILogHandle &) = delete;
    ILogHandle &operator=(const ILogHandle &) = delete;
};

// Appends lines to one file. Every line is flushed before Write returns, so
// a crash of the process loses no finished line.
class ILogFile : public ILogHandle
{
public:
    ILogFile() = default;
    ~ILogFile() override;

    void Write(const char *line) override;
    // Opens `path` for appending, creating it when missing, readable by its
    // owner only. Returns the new stream, or null (and no stream) when the
    // file cannot be opened.
    virtual FILE *Open(const char *path);
    virtual void Close();

    FILE *Stream() const { return m_stream; }

private:
    FILE *m_stream = nullptr;
};

// Prints lines to standard output.
class ILogTrace : public ILogHandle
{
public:
    ILogTrace() = default;

    void Write(const char *line) override;
};
