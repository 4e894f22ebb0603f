#pragma once

#include "reelsiftlib.h"

#include <QMutex>
#include <QVector>

// Collects the reports a worker makes through the host callback.
struct RecordedReport {
    void *userData = nullptr;
    ParserThreadWorkMode mode = ParserMode;
    int value = 0;
    void *data = nullptr;
    DownloadCallBackInfo info; // copied for download reports
};

class ReportRecorder
{
public:
    static void callback(void *userData, ParserThreadWorkMode mode, int value, void *data)
    {
        auto *self = static_cast<ReportRecorder *>(userData);
        RecordedReport report{userData, mode, value, data, {}};
        if (mode == DownloadMode && data)
            report.info = *static_cast<DownloadCallBackInfo *>(data);
        QMutexLocker locker(&self->mutex);
        self->reports.append(report);
    }

    QVector<RecordedReport> taken()
    {
        QMutexLocker locker(&mutex);
        return reports;
    }

    QMutex mutex;
    QVector<RecordedReport> reports;
};
