#include "logfile.h"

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
    if (path)
        m_stream = fopen(path, "a+");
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
