#include "logmanager.h"

#include "logfile.h"
#include "logfolder.h"
#include "logwriter.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace {

const char kDefaultLogName[] = "APP";
constexpr int kDefaultDaysToKeep = 15;

// Keeps apart every use of the shared message buffer, the writer's line
// buffer and the output stream, and guards the state below.
std::mutex s_logLock;
// Made once and never released: other threads may still log while the
// process ends.
char *s_messageBuffer = nullptr;
CLogManager *s_manager = nullptr;

void EnsureMessageBuffer()
{
    if (!s_messageBuffer)
        s_messageBuffer = new char[kLogBufferSize];
}

} // namespace

CLogSimpleManager::CLogSimpleManager(const char *name, const char *folder, int outputKind, int threshold)
{
    switch (outputKind) {
    case LogToStandardOutput:
        m_handle = std::make_unique<ILogTrace>();
        break;
    case LogToFile: {
        const std::time_t now = std::time(nullptr);
        std::tm date = {};
        localtime_r(&now, &date);
        char path[kLogPathSize];
        ComposeLogFilePath(path, sizeof(path), folder, date, name);
        auto file = std::make_unique<ILogFile>();
        // A file that does not open leaves a handle that drops every line.
        if (file->Open(path))
            m_filePath = path;
        m_handle = std::move(file);
        break;
    }
    default:
        return;
    }
    m_writer = std::make_unique<ILogWriter>(m_handle.get(), name, threshold);
}

CLogSimpleManager::~CLogSimpleManager() = default;

ILogWriter *CLogSimpleManager::GetWriter()
{
    return m_writer.get();
}

CLogManager *OpenLog(const char *name, const char *folder, int daysToKeep, int outputKind, int threshold)
{
    std::lock_guard<std::mutex> lock(s_logLock);
    EnsureMessageBuffer();
    if (s_manager)
        return s_manager;

    const char *logName = name && *name ? name : kDefaultLogName;
    const std::string logFolder = ResolveLogFolder(folder);
    const int days = daysToKeep == 0 ? kDefaultDaysToKeep : daysToKeep;
    CreateLogFolder(logFolder.c_str());
    RemoveOldLogs(logFolder.c_str(), days);
    s_manager = new CLogSimpleManager(logName, logFolder.c_str(), outputKind, threshold);
    return s_manager;
}

std::string OpenLogFilePath()
{
    std::lock_guard<std::mutex> lock(s_logLock);
    return s_manager ? s_manager->FilePath() : std::string();
}

void WriteLog(const char *file, const char *function, int line, const char *format, ...)
{
    std::lock_guard<std::mutex> lock(s_logLock);
    EnsureMessageBuffer();

    // vsnprintf cuts a long message to the buffer; the writer then cuts it
    // further to fit its line, on a UTF-8 boundary.
    s_messageBuffer[0] = '\0';
    if (format) {
        va_list values;
        va_start(values, format);
        if (vsnprintf(s_messageBuffer, kLogBufferSize, format, values) < 0)
            s_messageBuffer[0] = '\0';
        va_end(values);
    }

    ILogWriter *writer = s_manager ? s_manager->GetWriter() : nullptr;
    if (writer)
        writer->WriteLevel1(file, function, line, s_messageBuffer);
}
