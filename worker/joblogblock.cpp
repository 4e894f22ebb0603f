#include "joblogblock.h"

#include "logmanager.h"

#include <QDateTime>

JobLogBlock::JobLogBlock(const char *function, qint32 identify, const char *beginMark, const char *endMark)
    : m_function(function)
    , m_identify(identify)
    , m_endMark(endMark)
    , m_time(QDateTime::currentDateTime().toString(Qt::TextDate).toUtf8())
{
    REELSIFT_LOG(m_function, "%s", "");
    REELSIFT_LOG(m_function, "%d%s%s", m_identify, beginMark, m_time.constData());
}

JobLogBlock::~JobLogBlock()
{
    REELSIFT_LOG(m_function, "%d%s%s", m_identify, m_endMark, m_time.constData());
    REELSIFT_LOG(m_function, "%s", "");
}
