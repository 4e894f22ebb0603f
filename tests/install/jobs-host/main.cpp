// A host on the installed headers and library alone. It runs the steps named
// on its command line on one worker and writes what each job found into
// REPORT, so that its own output streams stay empty unless the library
// writes there.
//   jobs-host LOG_FOLDER REPORT STEP...
//   option=NAME=VALUE   SetJobOption on the worker
//   parse=URL           a parser job: videos, outcome, the document's subtitles
//   download=URL|DIR    a download job into DIR/Clip.mp4: status, outcome, time
//   new                 a new worker, without options

#include <Reelsift/reelsiftjob.h>
#include <Reelsift/reelsiftlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <dlfcn.h>
#include <memory>

namespace {

struct Seen {
    int videos = -1;
    int status = 0;
};

void report(void *userData, ParserThreadWorkMode mode, int, void *data)
{
    auto *seen = static_cast<Seen *>(userData);
    if (mode == ParserMode)
        seen->videos = static_cast<MediaInfoList *>(data)->size();
    else if (static_cast<DownloadCallBackInfo *>(data)->Status != 0)
        seen->status = static_cast<DownloadCallBackInfo *>(data)->Status;
}

QString outcomeText(Reelsiftlib *worker)
{
    const JobOutcome outcome = LastJobOutcome(worker);
    return QStringLiteral("error=%1 status=%2 reason=%3").arg(int(outcome.error)).arg(outcome.httpStatus).arg(outcome.reason);
}

void parse(Reelsiftlib *worker, const QString &url, QTextStream &out)
{
    Seen seen;
    worker->SetCallBackFunc(&seen, &report);
    worker->SetWorkMode(ParserMode);
    worker->SetUrl(url);
    worker->SetThumbnailsPath(QDir::tempPath() + QLatin1Char('/'));
    worker->start();
    worker->wait();
    out << "parse videos=" << seen.videos << ' ' << outcomeText(worker) << '\n';
    const QJsonObject document = QJsonDocument::fromJson(LastInfoDocument(worker)).object();
    const QJsonObject subtitles = document.value(QStringLiteral("subtitles")).toObject();
    for (auto it = subtitles.begin(); it != subtitles.end(); ++it) {
        const QJsonObject first = it.value().toArray().first().toObject();
        out << "subtitle " << it.key() << ' ' << first.value(QStringLiteral("url")).toString() << '\n';
    }
    for (const QString &language : document.value(QStringLiteral("requested_subtitles")).toObject().keys())
        out << "requested " << language << '\n';
}

void download(Reelsiftlib *worker, const QString &urlAndFolder, QTextStream &out)
{
    Seen seen;
    DownloadParameter parameter;
    parameter.VideoUrl = urlAndFolder.section(QLatin1Char('|'), 0, 0);
    parameter.VideoExt = QStringLiteral("mp4");
    parameter.DestPath = urlAndFolder.section(QLatin1Char('|'), 1) + QLatin1Char('/');
    parameter.FileName = QStringLiteral("Clip");
    worker->SetCallBackFunc(&seen, &report);
    worker->SetWorkMode(DownloadMode);
    worker->SetDownloadParameter(parameter);
    QElapsedTimer timer;
    timer.start();
    worker->start();
    worker->wait();
    out << "download status=" << seen.status << " bytes=" << QFileInfo(parameter.DestPath + QStringLiteral("Clip.mp4")).size()
        << " ms=" << timer.elapsed() << ' ' << outcomeText(worker) << '\n';
}

// The library reads its script from its own file by a relative path.
bool enterLibraryFolder()
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void *>(&Creat), &info) && info.dli_fname
        && QDir::setCurrent(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 64;
    const QByteArray logFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toLocal8Bit() + '/';
    QFile reportFile(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    if (!reportFile.open(QIODevice::WriteOnly | QIODevice::Text) || !enterLibraryFolder())
        return 2;
    QTextStream out(&reportFile);
    InitLizePython();
    std::unique_ptr<Reelsiftlib> worker(Creat(nullptr, logFolder.constData()));
    for (int i = 3; worker && i < argc; ++i) {
        const QString step = QString::fromLocal8Bit(argv[i]);
        const QString value = step.section(QLatin1Char('='), 1);
        if (step.startsWith(QLatin1String("option="))) {
            const bool taken = SetJobOption(worker.get(), value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1));
            out << "option " << value.section(QLatin1Char('='), 0, 0) << ' ' << (taken ? "taken" : "refused") << '\n';
        } else if (step.startsWith(QLatin1String("parse="))) {
            parse(worker.get(), value, out);
        } else if (step.startsWith(QLatin1String("download="))) {
            download(worker.get(), value, out);
        } else if (step == QLatin1String("new")) {
            worker.reset(Creat(nullptr, logFolder.constData()));
        }
        out.flush();
    }
    worker.reset();
    FinalizePython();
    return 0;
}
