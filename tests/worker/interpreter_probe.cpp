// A host process that starts the interpreter, runs one parser job and shuts
// the interpreter down, printing what it saw. The interpreter start test runs
// it in child processes with different environments.

#include "reelsiftlib.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *logFolder = argc > 1 ? argv[1] : nullptr;
    InitLizePython();
    InitLizePython(); // a second start changes nothing

    Reelsiftlib *worker = Creat(nullptr, logFolder);
    std::printf("creat=%s\n", worker ? "worker" : "null");
    if (worker) {
        static int reports = 0;
        worker->SetCallBackFunc(nullptr, [](void *, ParserThreadWorkMode mode, int, void *data) {
            ++reports;
            std::printf("report mode=%d records=%d\n", int(mode), int(static_cast<MediaInfoList *>(data)->size()));
        });
        worker->start();
        worker->wait();
        std::printf("reports=%d\n", reports);
        delete worker;
    }
    FinalizePython();
    std::printf("finalized\n");
    std::fflush(stdout);
    return 0;
}
