// A host process for checks that need a process of their own: it runs the
// steps given on its command line, in order, on one worker.
//   cwd=DIR       change the current directory
//   parse=URL     run a parser job on the worker's thread
//   heldrun=URL   run a parser job directly on this thread while it holds the
//                 interpreter's lock, and say whether it still holds it after
//   py=CODE       run interpreter statements with the lock held
//   download=URL|DIR[|FFMPEG]  download URL into DIR/Clip.mp4 on the worker's
//                 thread, with ffmpeg from the folder FFMPEG
//   sigint        print "sigint=default" while SIGINT has its default handler
//   outcome       print the last job's outcome: "outcome error=N status=S"
//   option=NAME=VALUE set a job option and print "option NAME: true" or "false"
//   thumbs=DIR    store the pictures of later parser jobs in DIR
// The first argument is the log folder.

// The interpreter's header comes first: Qt defines "slots" as a keyword.
#include <Python.h>

#include "reelsiftjob.h"
#include "reelsiftlib.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>

namespace {

void report(void *, ParserThreadWorkMode mode, int, void *data)
{
    if (mode == DownloadMode) {
        const auto *info = static_cast<DownloadCallBackInfo *>(data);
        if (info->Status != 0)
            std::printf("download status=%d\n", info->Status);
        return;
    }
    const auto *list = static_cast<MediaInfoList *>(data);
    std::printf("report mode=%d records=%d\n", int(mode), int(list->size()));
    for (const MediaInfo *info : *list)
        std::printf("title=%s\n", info->Title.toUtf8().constData());
    std::fflush(stdout);
}

void runStatements(const QByteArray &code)
{
    const PyGILState_STATE state = PyGILState_Ensure();
    // The statements print to the probe's own output, which the library's
    // script otherwise sends to the log.
    PyRun_SimpleString("import sys as _probe_sys\n_probe_sys._probe_out = _probe_sys.stdout\n"
                       "_probe_sys.stdout = _probe_sys.__stdout__");
    PyRun_SimpleString(code.constData());
    PyRun_SimpleString("import sys as _probe_sys\n_probe_sys.stdout = _probe_sys._probe_out");
    std::fflush(stdout);
    PyGILState_Release(state);
}

// The script loads the callback library by bare name; a copy loaded
// globally beforehand is the one it finds.
void download(Reelsiftlib *worker, const QString &urlAndFolder)
{
    if (!dlopen("./libDownloadCallback.so", RTLD_NOW | RTLD_GLOBAL))
        std::printf("cannot load the callback library\n");
    DownloadParameter parameter;
    parameter.VideoUrl = urlAndFolder.section(QLatin1Char('|'), 0, 0);
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = urlAndFolder.section(QLatin1Char('|'), 1, 1) + QLatin1Char('/');
    parameter.FFmpegPath = urlAndFolder.section(QLatin1Char('|'), 2);
    parameter.FileName = QStringLiteral("Clip");
    worker->SetDownloadParameter(parameter);
    worker->SetWorkMode(DownloadMode);
    worker->start();
    worker->wait();
    worker->SetWorkMode(ParserMode);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    InitLizePython();
    Reelsiftlib *worker = Creat(nullptr, argv[1]);
    if (!worker)
        return 2;
    worker->SetCallBackFunc(nullptr, &report);

    for (int i = 2; i < argc; ++i) {
        const QByteArray step(argv[i]);
        const QByteArray value = step.mid(step.indexOf('=') + 1);
        if (step.startsWith("cwd=")) {
            QDir::setCurrent(QString::fromUtf8(value));
        } else if (step.startsWith("parse=")) {
            worker->SetUrl(QString::fromUtf8(value));
            worker->start();
            worker->wait();
        } else if (step.startsWith("heldrun=")) {
            worker->SetUrl(QString::fromUtf8(value));
            const PyGILState_STATE state = PyGILState_Ensure();
            worker->run();
            std::printf("held=%d\n", PyGILState_Check());
            PyGILState_Release(state);
        } else if (step.startsWith("thumbs=")) {
            worker->SetThumbnailsPath(QString::fromUtf8(value) + QLatin1Char('/'));
        } else if (step.startsWith("py=")) {
            runStatements(value);
        } else if (step.startsWith("download=")) {
            download(worker, QString::fromUtf8(value));
        } else if (step == "outcome") {
            const JobOutcome outcome = LastJobOutcome(worker);
            std::printf("outcome error=%d status=%d reason=%s\n", int(outcome.error), outcome.httpStatus,
                        outcome.reason.toUtf8().constData());
        } else if (step == "sigint") {
            struct sigaction action {};
            sigaction(SIGINT, nullptr, &action);
            std::printf("sigint=%s\n", action.sa_handler == SIG_DFL ? "default" : "taken");
        } else if (step.startsWith("option=")) {
            const QByteArray name = value.left(value.indexOf('='));
            const bool taken = SetJobOption(worker, QString::fromUtf8(name), QString::fromUtf8(value.mid(name.size() + 1)));
            std::printf("option %s: %s\n", name.constData(), taken ? "true" : "false");
        }
        std::fflush(stdout);
    }
    delete worker;
    FinalizePython();
    std::printf("finalized\n");
    return 0;
}
