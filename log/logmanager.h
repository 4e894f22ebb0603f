#pragma once

#include <memory>
#include <string>

// Process-wide diagnostic log. OpenLog opens it once; WriteLog formats one
// printf-style message and appends it as one line, from any thread.

class ILogHandle;
class ILogWriter;

// Where the log's lines go, chosen by OpenLog's output kind.
enum LogOutputKind {
    LogToStandardOutput = 1,
    LogToFile = 2,
};

class CLogManager
{
public:
    virtual ~CLogManager() = default;
    // The writer, or null when the log writes nowhere.
    virtual ILogWriter *GetWriter() = 0;
    // The file that the lines are appended to; empty when they go to no file.
    virtual std::string FilePath() const = 0;

protected:
    CLogManager() = default;
    CLogManager(const CLogManager &) = delete;
    CLogManager &operator=(const CLogManager &) = delete;
};

// Owns one output handle and the writer that feeds it. Kind 1 prints to
// standard output, kind 2 appends to "<folder>/YYYY_MM_DD_<name>.log" for
// the local date it is made on, as long as it lives; any other kind has
// neither handle nor writer.
class CLogSimpleManager : public CLogManager
{
public:
    CLogSimpleManager(const char *name, const char *folder, int outputKind, int threshold);
    ~CLogSimpleManager() override;

    ILogWriter *GetWriter() override;
    std::string FilePath() const override { return m_filePath; }
    ILogHandle *Handle() const { return m_handle.get(); }

private:
    // Set once the dated file is open.
    std::string m_filePath;
    // Declared in this order so that the writer goes before its handle.
    std::unique_ptr<ILogHandle> m_handle;
    std::unique_ptr<ILogWriter> m_writer;
};

// Opens the log on the first call in the process: resolves the folder (null
// or empty: "log/" beside the executable) and creates it, deletes dated log
// files older than `daysToKeep` days (0: 15), and makes the manager. `name`
// null or empty means "APP". Every later call returns the first manager and
// does nothing else.
CLogManager *OpenLog(const char *name, const char *folder, int daysToKeep, int outputKind, int threshold);

// The file that the log opened by OpenLog appends to, dated the day it was
// opened; empty before OpenLog, and when the log writes to no file.
std::string OpenLogFilePath();

// Formats the message and writes it at level 1. Dropped while no log is open.
// A message is cut to fit the log's buffers.
void WriteLog(const char *file, const char *function, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The base name of a source path, resolved at compile time.
constexpr const char *logFileBaseName(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

#define REELSIFT_LOG(function, ...) WriteLog(logFileBaseName(__FILE__), function, __LINE__, __VA_ARGS__)
