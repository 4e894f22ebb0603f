// A host process for downloads whose callback library is missing or wrong:
//   download_probe LOGDIR CALLBACK_LIBRARY|- URL DESTDIR
// loads CALLBACK_LIBRARY by path first ("-": none), downloads URL into
// DESTDIR/Clip.mp4 and prints the final outcome.

#include "reelsiftlib.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 64;
    if (std::strcmp(argv[2], "-") != 0 && !dlopen(argv[2], RTLD_NOW | RTLD_GLOBAL)) {
        std::printf("cannot load %s\n", argv[2]);
        return 3;
    }
    InitLizePython();
    Reelsiftlib *worker = Creat(nullptr, argv[1]);
    DownloadParameter parameter;
    parameter.VideoUrl = QString::fromUtf8(argv[3]);
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = QString::fromUtf8(argv[4]) + QLatin1Char('/');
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
