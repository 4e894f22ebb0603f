#pragma once

#include "reelsiftlib.h"

#include <QVector>
#include <mutex>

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
        std::lock_guard<std::mutex> lock(self->mutex);
        self->reports.append(report);
    }

    QVector<RecordedReport> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }

    // A standard mutex, which ThreadSanitizer sees, unlike Qt's own.
    std::mutex mutex;
    QVector<RecordedReport> reports;
};
