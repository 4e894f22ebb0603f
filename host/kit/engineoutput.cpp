#include "engineoutput.h"

#include "descriptorwrite.h"
#include "libraryrules.h"
#include "logredaction.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
// A longer line is logged in pieces of this size.
constexpr std::size_t kMaxLineBytes = 8192;
} // namespace

EngineOutput::EngineOutput(const QString &logFolder, int messageDescriptor)
    : m_logFolder(logFolder)
    , m_messageDescriptor(messageDescriptor)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    // Descriptors 1 and 2 are inherited by child processes on purpose: what
    // they print belongs in the log too.
    if (dup2(ends[1], STDOUT_FILENO) < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        dup2(m_messageDescriptor, STDERR_FILENO);
        dup2(m_messageDescriptor, STDOUT_FILENO);
        return;
    }
    ::close(ends[1]);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    m_readEnd = ends[0];
    m_reader = std::thread(&EngineOutput::read, this);
}

EngineOutput::~EngineOutput()
{
    if (m_readEnd < 0)
        return;
    // From here on, late lines (the interpreter's last words, a sanitizer's
    // report at exit) reach the terminal.
    dup2(m_messageDescriptor, STDERR_FILENO);
    dup2(m_messageDescriptor, STDOUT_FILENO);
    m_stopping = true;
    m_reader.join();
    ::close(m_readEnd);
    if (m_logDescriptor >= 0)
        ::close(m_logDescriptor);
}

void EngineOutput::read()
{
    for (;;) {
        pollfd ready{m_readEnd, POLLIN, 0};
        if (poll(&ready, 1, kPollMs) < 0 && errno != EINTR)
            break;
        // Once stopping, what was in the pipe has just been read: a child
        // that still holds its write end does not keep the program waiting.
        if (drain() || m_stopping)
            break;
    }
    std::lock_guard<std::mutex> lock(m_readLock);
    if (!m_pending.empty())
        takeLine(m_pending);
    m_pending.clear();
}

bool EngineOutput::drain()
{
    std::lock_guard<std::mutex> lock(m_readLock);
    char buffer[4096];
    bool ended = false;
    for (;;) {
        const ssize_t got = ::read(m_readEnd, buffer, sizeof(buffer));
        if (got > 0) {
            m_pending.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            ended = got == 0;
            break;
        }
    }
    for (std::size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
        takeLine(m_pending.substr(0, end));
        m_pending.erase(0, end + 1);
    }
    while (m_pending.size() > kMaxLineBytes) {
        takeLine(m_pending.substr(0, kMaxLineBytes));
        m_pending.erase(0, kMaxLineBytes);
    }
    return ended;
}

void EngineOutput::takeLine(const std::string &bytes)
{
    QString line = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    writeToLog(line);
}

void EngineOutput::writeToLog(const QString &line)
{
    // The library opens its file with its first worker, which may be on a
    // later day than this began, and creates the log's folder then: the file
    // is looked up for every line, and opened once a line comes after that.
    const QString logFile = libraryLogFile(m_logFolder);
    if (m_logDescriptor >= 0 && logFile != m_openLogFile) {
        ::close(m_logDescriptor);
        m_logDescriptor = -1;
    }
    if (m_logDescriptor < 0) {
        const QByteArray path = QFile::encodeName(logFile);
        m_logDescriptor = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_logDescriptor < 0)
            return;
        m_openLogFile = logFile;
    }
    writeAll(m_logDescriptor, QByteArrayLiteral("engine: ") + redactedAddresses(line).toUtf8() + '\n');
}
