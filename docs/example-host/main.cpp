// A minimal host: parses one page address and prints what the library found.
//   example-host URL [LOG_FOLDER]
// Run it with the current directory at the folder that holds libReelsiftlib.so.

#include <Reelsift/reelsiftlib.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

// Runs on the worker's thread. The records live until the worker's next
// parser job, so a host copies what it keeps.
void onReport(void *, ParserThreadWorkMode mode, int identify, void *data)
{
    if (mode != ParserMode)
        return;
    const auto *videos = static_cast<const MediaInfoList *>(data);
    std::printf("job %d: %d video(s)\n", identify, int(videos->size()));
    for (const MediaInfo *video : *videos) {
        std::printf("  %s (%lld s), %d rendition(s)\n", video->Title.toUtf8().constData(),
                    static_cast<long long>(video->Duration), int(video->Formats.size()));
        for (const MediaFormat *format : video->Formats)
            std::printf("    %s  %s\n", format->Label.toUtf8().constData(), format->Ext.toUtf8().constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: example-host URL [LOG_FOLDER]\n");
        return 64;
    }
    const QByteArray logFolder = argc > 2 ? QByteArray(argv[2]) : QDir::tempPath().toUtf8() + '/';

    InitLizePython();
    Reelsiftlib *worker = Creat(nullptr, logFolder.constData());
    if (!worker) {
        std::fprintf(stderr, "the interpreter did not start\n");
        return 2;
    }
    worker->SetUrl(QString::fromUtf8(argv[1]));
    worker->SetThumbnailsPath(QDir::tempPath() + QLatin1Char('/'));
    worker->SetCallBackFunc(nullptr, &onReport);
    worker->SetIdentify(1);
    worker->SetWorkMode(ParserMode);
    worker->start();
    worker->wait();
    delete worker;
    FinalizePython();
    return 0;
}
