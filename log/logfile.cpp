#include "logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ILogFile::~ILogFile()
{
    Close();
}

void ILogFile::Write(const char *line)
{
    if (!line || !m_stream)
        return;
    fputs(line, m_stream);
    fflush(m_stream);
}

FILE *ILogFile::Open(const char *path)
{
    Close();
    if (!path)
        return nullptr;
    // The log may hold addresses and file names of the user's: only the user
    // reads it. A file kept from an older run is tightened the same way; a
    // link in the file's place is not followed.
    const int descriptor = open(path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLogFileMode);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    if (fstat(descriptor, &info) == 0 && (info.st_mode & 077) != 0)
        fchmod(descriptor, kLogFileMode);
    m_stream = fdopen(descriptor, "a+");
    if (!m_stream)
        close(descriptor);
    return m_stream;
}

void ILogFile::Close()
{
    if (!m_stream)
        return;
    fflush(m_stream);
    fclose(m_stream);
    m_stream = nullptr;
}

void ILogTrace::Write(const char *line)
{
    if (!line)
        return;
    fputs(line, stdout);
    fflush(stdout);
}
