// The callback library that the script module loads by name and calls with
// every progress value of a download, without the interpreter's lock: on the
// worker's thread, and while ffmpeg downloads also on a thread of the script's.

#include "reelsiftlib.h"

#include <cstdint>

// `address` is the worker as the library handed it to the script. The
// percentage goes on to the host as a running download report; the answer 1
// asks the script to stop once the host has requested a stop.
extern "C" __attribute__((visibility("default"))) int32_t PythonDownloadCallback(int64_t address, int32_t progress,
                                                                                int32_t)
{
    auto *worker = reinterpret_cast<Reelsiftlib *>(static_cast<intptr_t>(address));
    if (!worker)
        return 0;
    DownloadCallBackInfo info;
    info.Progress = progress;
    info.Status = 0;
    worker->SetDownloadInfo(info);
    return worker->GetStatus() == 1 ? 1 : 0;
}
