// A host that only links the library: it neither loads the callback library
// nor sets a library path, and downloads one file.
//   download_probe LOGDIR URL DESTDIR
// downloads URL into DESTDIR/Clip.mp4 and prints the final outcome.

#include "reelsiftlib.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 64;
    InitLizePython();
    Reelsiftlib *worker = Creat(nullptr, argv[1]);
    DownloadParameter parameter;
    parameter.VideoUrl = QString::fromUtf8(argv[2]);
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = QString::fromUtf8(argv[3]) + QLatin1Char('/');
    parameter.FileName = QStringLiteral("Clip");
    worker->SetDownloadParameter(parameter);
    worker->SetWorkMode(DownloadMode);
    worker->SetCallBackFunc(nullptr, [](void *, ParserThreadWorkMode, int, void *data) {
        const auto *info = static_cast<DownloadCallBackInfo *>(data);
        if (info->Status != 0)
            std::printf("final status=%d\n", info->Status);
    });
    worker->start();
    worker->wait();
    delete worker;
    FinalizePython();
    std::printf("finalized\n");
    return 0;
}
