#pragma once

#include <cstdio>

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
    // Opens `path` for appending, creating it when missing. Returns the new
    // stream, or null (and no stream) when the file cannot be opened.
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
