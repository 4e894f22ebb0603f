// The host process of the benchmarks: it drives the library the way a real
// host does and prints what it measured as "key=value" lines on stdout.
//
//   benchhost parse URL COUNT [--log DIR] [--thumbs DIR] [--new-worker]
//       one parser job, then COUNT further parser jobs on the same worker (or
//       on a new worker each with --new-worker)
//   benchhost download URL EXT DESTDIR NAME [--log DIR] [--no-callback]
//       one download of URL into DESTDIR/NAME.EXT; with --no-callback the
//       worker gets no callback at all and the end is learnt from wait()
//
// Every "*_monotonic" value is CLOCK_MONOTONIC in seconds, the clock behind
// Python's time.monotonic(), so the calling script can set them against its
// own timestamps taken before it spawned this process. Exit status: 0 when
// every job gave the expected kind of final report, 1 when one did not, 64
// on a wrong command line, 2 when no worker could be made.

#include "reelsiftlib.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double monotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Peak resident set of this process in KiB: VmHWM, or ru_maxrss without /proc.
long peakRssKib()
{
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long value = -1;
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                value = std::strtol(line + 6, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
        if (value >= 0)
            return value;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void printSeconds(const char *key, double value)
{
    std::printf("%s=%.6f\n", key, value);
}

// Options after the positional arguments.
struct Options {
    QByteArray logDir;
    QByteArray thumbsDir;
    bool newWorker = false;
    bool noCallback = false;
    bool ok = true;
};

Options readOptions(int argc, char **argv, int first)
{
    Options options;
    for (int i = first; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--log") == 0 && i + 1 < argc) {
            options.logDir = argv[++i];
        } else if (std::strcmp(arg, "--thumbs") == 0 && i + 1 < argc) {
            options.thumbsDir = argv[++i];
        } else if (std::strcmp(arg, "--new-worker") == 0) {
            options.newWorker = true;
        } else if (std::strcmp(arg, "--no-callback") == 0) {
            options.noCallback = true;
        } else {
            std::fprintf(stderr, "benchhost: unknown option %s\n", arg);
            options.ok = false;
        }
    }
    return options;
}

const char *logPathOf(const Options &options)
{
    return options.logDir.isEmpty() ? nullptr : options.logDir.constData();
}

// --- parser jobs ---------------------------------------------------------

struct ParseReport {
    std::atomic<int> reports{0};
    double reportAt = 0;
    int records = 0;
    int formats = 0;
};

void parseCallback(void *userData, ParserThreadWorkMode mode, int, void *data)
{
    const double now = monotonicNow();
    auto *report = static_cast<ParseReport *>(userData);
    if (mode != ParserMode)
        return;
    const auto *list = static_cast<MediaInfoList *>(data);
    report->reportAt = now;
    report->records = list ? int(list->size()) : 0;
    report->formats = 0;
    if (list) {
        for (const MediaInfo *info : *list)
            report->formats += int(info->Formats.size());
    }
    report->reports.fetch_add(1);
}

// Runs one parser job on `worker` and waits for it; true when it reported
// at least one record.
bool runParse(Reelsiftlib *worker, const QString &url, ParseReport *report)
{
    report->reports.store(0);
    report->records = 0;
    worker->SetUrl(url);
    worker->SetCallBackFunc(report, &parseCallback);
    worker->SetWorkMode(ParserMode);
    worker->start();
    worker->wait();
    return report->reports.load() == 1 && report->records > 0;
}

Reelsiftlib *newParseWorker(const Options &options)
{
    Reelsiftlib *worker = Creat(nullptr, logPathOf(options));
    if (worker && !options.thumbsDir.isEmpty())
        worker->SetThumbnailsPath(QString::fromUtf8(options.thumbsDir) + QLatin1Char('/'));
    return worker;
}

int parseMain(int argc, char **argv, double mainAt)
{
    if (argc < 4)
        return 64;
    const QString url = QString::fromUtf8(argv[2]);
    const int count = std::atoi(argv[3]);
    const Options options = readOptions(argc, argv, 4);
    if (!options.ok || count < 0)
        return 64;

    printSeconds("main_monotonic", mainAt);
    const double initStart = monotonicNow();
    InitLizePython();
    const double initEnd = monotonicNow();
    printSeconds("init_seconds", initEnd - initStart);

    Reelsiftlib *worker = newParseWorker(options);
    if (!worker) {
        std::printf("error=no worker\n");
        return 2;
    }
    const double creatEnd = monotonicNow();
    printSeconds("creat_seconds", creatEnd - initEnd);

    ParseReport report;
    const bool firstOk = runParse(worker, url, &report);
    printSeconds("first_report_monotonic", report.reportAt);
    printSeconds("first_job_seconds", report.reportAt - creatEnd);
    std::printf("first_ok=%d\nfirst_records=%d\nfirst_formats=%d\n", firstOk ? 1 : 0, report.records,
                report.formats);
    const long firstPeak = peakRssKib();
    std::printf("first_peak_rss_kib=%ld\n", firstPeak);
    std::fflush(stdout);

    std::vector<double> durations;
    int failed = 0;
    for (int n = 0; n < count; ++n) {
        if (options.newWorker) {
            delete worker;
            worker = newParseWorker(options);
            if (!worker) {
                std::printf("error=no worker\n");
                return 2;
            }
        }
        const double started = monotonicNow();
        if (!runParse(worker, url, &report))
            ++failed;
        durations.push_back(report.reportAt - started);
    }
    delete worker;

    std::printf("further_jobs=%d\nfurther_failed=%d\nfurther_worker=%s\n", count, failed,
                options.newWorker ? "new" : "same");
    if (!durations.empty()) {
        double sum = 0;
        for (double d : durations)
            sum += d;
        std::vector<double> sorted = durations;
        std::sort(sorted.begin(), sorted.end());
        printSeconds("further_mean_seconds", sum / double(durations.size()));
        printSeconds("further_median_seconds", sorted[sorted.size() / 2]);
        printSeconds("further_min_seconds", sorted.front());
        printSeconds("further_max_seconds", sorted.back());
    }
    std::printf("peak_rss_kib=%ld\n", peakRssKib());
    std::fflush(stdout);

    FinalizePython();
    return firstOk && failed == 0 ? 0 : 1;
}

// --- download jobs -------------------------------------------------------

struct DownloadReport {
    std::atomic<long> progressReports{0};
    std::atomic<int> finalStatus{0};
    std::atomic<int> finalReports{0};
    double firstProgressAt = 0;
    double lastProgressAt = 0;
    double finalAt = 0;
};

void downloadCallback(void *userData, ParserThreadWorkMode mode, int, void *data)
{
    auto *report = static_cast<DownloadReport *>(userData);
    if (mode != DownloadMode || !data)
        return;
    const auto *info = static_cast<const DownloadCallBackInfo *>(data);
    if (info->Status == 0) {
        // Reports come one at a time from the worker's thread.
        const double now = monotonicNow();
        if (report->progressReports.fetch_add(1, std::memory_order_relaxed) == 0)
            report->firstProgressAt = now;
        report->lastProgressAt = now;
        return;
    }
    report->finalAt = monotonicNow();
    report->finalStatus.store(info->Status);
    report->finalReports.fetch_add(1);
}

// The script module loads the callback library by bare name, so it must be
// in the process already; it sits beside this program.
bool loadCallbackLibrary()
{
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString library = QFileInfo(path).absolutePath() + QStringLiteral("/libDownloadCallback.so");
    if (!dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_GLOBAL)) {
        std::printf("error=cannot load %s: %s\n", QFile::encodeName(library).constData(), dlerror());
        return false;
    }
    return true;
}

int downloadMain(int argc, char **argv, double mainAt)
{
    if (argc < 6)
        return 64;
    const Options options = readOptions(argc, argv, 6);
    if (!options.ok)
        return 64;

    printSeconds("main_monotonic", mainAt);
    if (!loadCallbackLibrary())
        return 2;
    const double initStart = monotonicNow();
    InitLizePython();
    const double initEnd = monotonicNow();
    printSeconds("init_seconds", initEnd - initStart);

    Reelsiftlib *worker = Creat(nullptr, logPathOf(options));
    if (!worker) {
        std::printf("error=no worker\n");
        return 2;
    }
    QString destination = QString::fromUtf8(argv[4]);
    if (!destination.endsWith(QLatin1Char('/')))
        destination += QLatin1Char('/');
    DownloadParameter parameter;
    parameter.VideoUrl = QString::fromUtf8(argv[2]);
    parameter.VideoExt = QString::fromUtf8(argv[3]);
    parameter.DestPath = destination;
    parameter.FileName = QString::fromUtf8(argv[5]);
    worker->SetDownloadParameter(parameter);
    worker->SetWorkMode(DownloadMode);

    DownloadReport report;
    if (!options.noCallback)
        worker->SetCallBackFunc(&report, &downloadCallback);

    const double started = monotonicNow();
    worker->start();
    worker->wait();
    const double ended = monotonicNow();
    delete worker;

    const QString file = destination + parameter.FileName + QLatin1Char('.') + parameter.VideoExt;
    std::printf("callback=%s\n", options.noCallback ? "none" : "counting");
    printSeconds("job_start_monotonic", started);
    printSeconds("job_end_monotonic", ended);
    printSeconds("job_seconds", ended - started);
    std::printf("progress_reports=%ld\n", report.progressReports.load());
    if (report.progressReports.load() > 0) {
        printSeconds("first_progress_monotonic", report.firstProgressAt);
        printSeconds("last_progress_monotonic", report.lastProgressAt);
    }
    std::printf("final_reports=%d\nfinal_status=%d\n", report.finalReports.load(), report.finalStatus.load());
    std::printf("file_bytes=%lld\n", static_cast<long long>(QFileInfo(file).size()));
    std::printf("peak_rss_kib=%ld\n", peakRssKib());
    std::fflush(stdout);

    FinalizePython();
    if (options.noCallback)
        return QFileInfo::exists(file) ? 0 : 1;
    return report.finalReports.load() == 1 && report.finalStatus.load() == DownloadSuccess ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const double mainAt = monotonicNow();
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchhost parse URL COUNT [--log DIR] [--thumbs DIR] [--new-worker]\n"
                             "       benchhost download URL EXT DESTDIR NAME [--log DIR] [--no-callback]\n");
        return 64;
    }
    if (std::strcmp(argv[1], "parse") == 0)
        return parseMain(argc, argv, mainAt);
    if (std::strcmp(argv[1], "download") == 0)
        return downloadMain(argc, argv, mainAt);
    return 64;
}
