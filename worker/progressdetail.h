#pragma once

#include "pythonhost.h"
#include "reelsiftjob.h"

#include <mutex>

// The latest progress detail of a worker's download: written by the
// script's progress hook, read from any thread.
class ProgressDetailStore
{
public:
    void set(const DownloadProgressDetail &detail);
    DownloadProgressDetail get() const;

private:
    mutable std::mutex m_lock;
    DownloadProgressDetail m_detail;
};

// A callable for the script, report(done, total, speed, seconds_left,
// stream), that puts its figures into `store`; `store` must outlive it.
// Null when it cannot be made. Call it with the interpreter's lock held.
PyRef progressDetailReporter(ProgressDetailStore *store);
