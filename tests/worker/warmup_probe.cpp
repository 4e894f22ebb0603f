// A host process that starts the interpreter and the warm start, then, per
// its first argument, runs a parser job at once (while the warm start may
// still load), runs one after the warm start has had time to end, or shuts
// the interpreter down at once. It prints what it saw; the warm start test
// runs it in child processes.
//
//   warmup_probe job-now|job-later|finalize-now URL LOGFOLDER

#include "reelsiftlib.h"
#include "reelsiftwarmup.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 64;
    const char *mode = argv[1];
    InitLizePython();
    WarmUpPython();
    WarmUpPython(); // a second call changes nothing

    if (std::strcmp(mode, "job-later") == 0)
        QThread::sleep(5);
    if (std::strcmp(mode, "finalize-now") != 0) {
        Reelsiftlib *worker = Creat(nullptr, argv[3]);
        if (!worker)
            return 2;
        static int records = -1;
        worker->SetUrl(QString::fromUtf8(argv[2]));
        worker->SetWorkMode(ParserMode);
        worker->SetCallBackFunc(nullptr, [](void *, ParserThreadWorkMode, int, void *data) {
            records = int(static_cast<MediaInfoList *>(data)->size());
        });
        worker->start();
        worker->wait();
        std::printf("records=%d\n", records);
        delete worker;
    }
    FinalizePython();
    std::printf("finalized\n");
    std::fflush(stdout);
    return 0;
}
