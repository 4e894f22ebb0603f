#pragma once

#include <QByteArray>
#include <QtGlobal>

// Frames one job's lines in the log: an empty line and the job's begin line
// when it is made, the job's end line and an empty line when it goes, on
// every way out of the job. Both lines carry the job's identity and the time
// the job began, around the job's own marks ("=====ParserMode====...").
class JobLogBlock
{
public:
    JobLogBlock(const char *function, qint32 identify, const char *beginMark, const char *endMark);
    ~JobLogBlock();
    JobLogBlock(const JobLogBlock &) = delete;
    JobLogBlock &operator=(const JobLogBlock &) = delete;

private:
    const char *m_function;
    qint32 m_identify;
    const char *m_endMark;
    QByteArray m_time;
};
