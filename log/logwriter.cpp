#include "logwriter.h"

#include "logfile.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxMessageLength = kLogBufferSize - 2;

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t Utf8CutLength(const char *text, std::size_t length)
{
    // A sequence is at most four bytes, so at most three of its continuation
    // bytes lie before the cut. Anything else is not UTF-8 and is cut as is.
    std::size_t cut = length;
    for (int steps = 0; steps < 3 && cut > 0 && IsUtf8Continuation(text[cut]); ++steps)
        --cut;
    return IsUtf8Continuation(text[cut]) ? length : cut;
}

ILogWriter::ILogWriter(ILogHandle *handle, const char *name, int threshold)
    : m_threshold(threshold)
    , m_handle(handle)
    , m_lineBuffer(new char[kLogBufferSize])
{
    const char *text = name ? name : "";
    const std::size_t size = strlen(text) + 1;
    m_name.reset(new char[size]);
    memcpy(m_name.get(), text, size);
}

ILogWriter::~ILogWriter() = default;

void ILogWriter::WriteAlways(const char *, const char *, int, const char *message)
{
    Emit(message);
}

void ILogWriter::WriteLevel1(const char *, const char *, int, const char *message)
{
    WriteAtLevel(1, message);
}

void ILogWriter::WriteLevel3(const char *, const char *, int, const char *message)
{
    WriteAtLevel(3, message);
}

void ILogWriter::WriteLevel2(const char *, const char *, int, const char *message)
{
    WriteAtLevel(2, message);
}

void ILogWriter::WriteLevel0(const char *, const char *, int, const char *message)
{
    WriteAtLevel(0, message);
}

void ILogWriter::WriteAtLevel(int level, const char *message)
{
    if (m_threshold <= level)
        Emit(message);
}

void ILogWriter::Emit(const char *message)
{
    const char *text = message ? message : "";
    // strnlen reads one byte past the limit at most, which tells whether the
    // message has to be cut.
    std::size_t length = strnlen(text, kMaxMessageLength + 1);
    if (length > kMaxMessageLength)
        length = Utf8CutLength(text, kMaxMessageLength);

    char *line = m_lineBuffer.get();
    memcpy(line, text, length);
    line[length] = '\n';
    line[length + 1] = '\0';
    if (m_handle)
        m_handle->Write(line);
}
