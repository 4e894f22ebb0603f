// A minimal host on the host kit: parses one page address and prints what the
// library found.
//   example-host URL [LOG_FOLDER]

#include <Reelsift/kit/enginesession.h>
#include <Reelsift/kit/libraryhome.h>
#include <Reelsift/kit/parserjob.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: example-host URL [LOG_FOLDER]\n");
        return 64;
    }
    const QString url = QString::fromUtf8(argv[1]);
    const QString logFolder = argc > 2 ? QDir(QString::fromUtf8(argv[2])).absolutePath() + QLatin1Char('/')
                                       : QDir::tempPath() + QLatin1Char('/');

    // The library reads its script from its own file, by a relative path.
    if (const QString error = enterLibraryFolder(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const EngineSession session(logFolder);
    ParserJob job(session);
    // The kit copies the records on the worker's thread and says finished()
    // on this one.
    QObject::connect(&job, &ParserJob::finished, &app, [&job] {
        const QList<VideoRecord> &videos = job.records();
        std::printf("job 1: %d video(s)\n", int(videos.size()));
        for (const VideoRecord &video : videos) {
            std::printf("  %s (%lld s), %d rendition(s)\n", video.title.toUtf8().constData(),
                        static_cast<long long>(video.duration), int(video.formats.size()));
            for (const MediaFormat &format : video.formats)
                std::printf("    %s  %s\n", format.Label.toUtf8().constData(), format.Ext.toUtf8().constData());
        }
        QCoreApplication::quit();
    });
    if (!job.start({url, QString(), QDir::tempPath() + QLatin1Char('/'), 0})) {
        std::fprintf(stderr, "the interpreter did not start\n");
        return 2;
    }
    return QCoreApplication::exec();
}
