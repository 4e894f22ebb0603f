// The host process of the benchmarks: it drives the library the way a real
// host does and prints what it measured as "key=value" lines on stdout.
//
//   benchhost parse URL COUNT [--log DIR] [--thumbs DIR] [--new-worker] [--warm-up SECONDS]
//       one parser job, then COUNT further parser jobs on the same worker (or
//       on a new worker each with --new-worker); with --warm-up, WarmUpPython
//       and a pause of SECONDS come before the first job
//   --rss-every N (both kinds): the resident set after every N-th job
//   --stamp-every N (parse): the monotonic time after the first and after
//       every N-th job, for the time per job over a block of jobs
//   benchhost parallel URL COUNT [--log DIR] [--thumbs DIR]
//       COUNT workers, each started on one parser job at the same moment;
//       waits for every report
//   benchhost download URL EXT DESTDIR NAME [--log DIR] [--no-callback] [--repeat N]
//       one download of URL into DESTDIR/NAME.EXT; with --no-callback the
//       worker gets no callback at all and the end is learnt from wait();
//       with --repeat N, N-1 more downloads of the same follow in the same
//       process, each on a new worker
//
// Every "*_monotonic" value is CLOCK_MONOTONIC in seconds, the clock behind
// Python's time.monotonic(), so the calling script can set them against its
// own timestamps taken before it spawned this process. Exit status: 0 when
// every job gave the expected kind of final report, 1 when one did not, 64
// on a wrong command line, 2 when no worker could be made.

#include "reelsiftlib.h"
#include "reelsiftwarmup.h"

#include <QCoreApplication>
#include "enginesession.h"
#include "libraryhome.h"

#include <QFile>
#include <optional>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

// steady_clock is CLOCK_MONOTONIC with libstdc++ on Linux.
double monotonicNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

// Resident set of this process now, in KiB (VmRSS), or -1.
long currentRssKib()
{
    long value = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                value = std::strtol(line + 6, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
    }
    return value;
}

// With --rss-every N, prints the resident set after every N-th job (the
// first job counts as job 1).
void printRssCheckpoint(int every, int job)
{
    if (every > 0 && job % every == 0)
        std::printf("rss_kib_after_%d=%ld\n", job, currentRssKib());
}

void printSeconds(const char *key, double value)
{
    std::printf("%s=%.6f\n", key, value);
}

// With --stamp-every N, the moment after the first and after every N-th job.
void printStamp(int every, int job)
{
    if (every > 0 && (job == 1 || job % every == 0))
        std::printf("monotonic_after_%d=%.6f\n", job, monotonicNow());
}

// Options after the positional arguments.
struct Options {
    QByteArray logDir;
    QByteArray thumbsDir;
    bool newWorker = false;
    bool noCallback = false;
    int repeat = 1;
    int rssEvery = 0;
    int stampEvery = 0;
    double warmUpSeconds = -1;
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
        } else if (std::strcmp(arg, "--repeat") == 0 && i + 1 < argc) {
            options.repeat = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--rss-every") == 0 && i + 1 < argc) {
            options.rssEvery = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--stamp-every") == 0 && i + 1 < argc) {
            options.stampEvery = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--warm-up") == 0 && i + 1 < argc) {
            options.warmUpSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "benchhost: unknown option %s\n", arg);
            options.ok = false;
        }
    }
    return options;
}

// A null folder selects the library's own default.
QString logFolderOf(const Options &options)
{
    return options.logDir.isEmpty() ? QString() : QFile::decodeName(options.logDir);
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

Reelsiftlib *newParseWorker(const EngineSession &session, const Options &options)
{
    Reelsiftlib *worker = session.createWorker(nullptr);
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
    std::optional<EngineSession> session;
    session.emplace(logFolderOf(options));
    double initEnd = monotonicNow();
    printSeconds("init_seconds", initEnd - initStart);
    if (options.warmUpSeconds >= 0) {
        // A host that stays up: the warm start, then the host's own start-up
        // work before its first job.
        WarmUpPython();
        QThread::usleep(static_cast<unsigned long>(options.warmUpSeconds * 1e6));
        initEnd = monotonicNow();
    }

    Reelsiftlib *worker = newParseWorker(*session, options);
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
    printRssCheckpoint(options.rssEvery, 1);
    printStamp(options.stampEvery, 1);
    std::fflush(stdout);

    std::vector<double> durations;
    int failed = 0;
    for (int n = 0; n < count; ++n) {
        if (options.newWorker) {
            delete worker;
            worker = newParseWorker(*session, options);
            if (!worker) {
                std::printf("error=no worker\n");
                return 2;
            }
        }
        const double started = monotonicNow();
        if (!runParse(worker, url, &report))
            ++failed;
        durations.push_back(report.reportAt - started);
        printRssCheckpoint(options.rssEvery, n + 2);
        printStamp(options.stampEvery, n + 2);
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

    const double finalizeStart = monotonicNow();
    session.reset();
    printSeconds("finalize_seconds", monotonicNow() - finalizeStart);
    return firstOk && failed == 0 ? 0 : 1;
}

// --- parser jobs at once ------------------------------------------------

// COUNT workers made first, then started one right after the other, so their
// jobs run at the same time; the figures are the moments of the first start,
// of the last start and of the last report.
int parallelMain(int argc, char **argv, double mainAt)
{
    if (argc < 4)
        return 64;
    const QString url = QString::fromUtf8(argv[2]);
    const int count = std::atoi(argv[3]);
    const Options options = readOptions(argc, argv, 4);
    if (!options.ok || count < 1)
        return 64;

    printSeconds("main_monotonic", mainAt);
    const double initStart = monotonicNow();
    std::optional<EngineSession> session;
    session.emplace(logFolderOf(options));
    printSeconds("init_seconds", monotonicNow() - initStart);

    std::vector<std::unique_ptr<Reelsiftlib>> workers;
    std::vector<std::unique_ptr<ParseReport>> reports;
    for (int n = 0; n < count; ++n) {
        workers.emplace_back(newParseWorker(*session, options));
        if (!workers.back()) {
            std::printf("error=no worker\n");
            return 2;
        }
        reports.push_back(std::make_unique<ParseReport>());
        workers.back()->SetUrl(url);
        workers.back()->SetCallBackFunc(reports.back().get(), &parseCallback);
        workers.back()->SetWorkMode(ParserMode);
    }
    printSeconds("start_monotonic", monotonicNow());
    for (auto &worker : workers)
        worker->start();
    printSeconds("all_started_monotonic", monotonicNow());
    int ok = 0;
    double lastReport = 0, firstReport = 0;
    for (int n = 0; n < count; ++n) {
        workers[n]->wait();
        const ParseReport &report = *reports[n];
        if (report.reports.load() == 1 && report.records > 0)
            ++ok;
        lastReport = std::max(lastReport, report.reportAt);
        if (report.reportAt > 0 && (firstReport == 0 || report.reportAt < firstReport))
            firstReport = report.reportAt;
    }
    printSeconds("first_report_monotonic", firstReport);
    printSeconds("last_report_monotonic", lastReport);
    std::printf("jobs=%d\nok_jobs=%d\nformats=%d\n", count, ok, reports.front()->formats);
    std::printf("peak_rss_kib=%ld\n", peakRssKib());
    std::fflush(stdout);
    workers.clear();
    session.reset();
    return ok == count ? 0 : 1;
}

// --- download jobs -------------------------------------------------------

struct DownloadReport {
    std::atomic<long> progressReports{0};
    std::atomic<int> finalStatus{0};
    std::atomic<int> finalReports{0};
    double firstProgressAt = 0;
    double lastProgressAt = 0;
    double inCallback = 0; // seconds spent in the progress reports' callback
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
        report->inCallback += monotonicNow() - now;
        return;
    }
    report->finalAt = monotonicNow();
    report->finalStatus.store(info->Status);
    report->finalReports.fetch_add(1);
}

// One download on a new worker; the report holds what the callback saw.
struct DownloadRun {
    double started = 0;
    double ended = 0;
    DownloadReport report;
};

void runDownload(const EngineSession &session, const DownloadParameter &parameter, const Options &options,
                 DownloadRun *run)
{
    Reelsiftlib *worker = session.createWorker(nullptr);
    if (!worker)
        return;
    worker->SetDownloadParameter(parameter);
    worker->SetWorkMode(DownloadMode);
    if (!options.noCallback)
        worker->SetCallBackFunc(&run->report, &downloadCallback);
    run->started = monotonicNow();
    worker->start();
    worker->wait();
    run->ended = monotonicNow();
    delete worker;
}

bool downloadSucceeded(const DownloadRun &run, const Options &options, const QString &file)
{
    if (run.ended == 0)
        return false;
    if (options.noCallback)
        return QFileInfo::exists(file);
    return run.report.finalReports.load() == 1 && run.report.finalStatus.load() == DownloadSuccess;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int downloadMain(int argc, char **argv, double mainAt)
{
    if (argc < 6)
        return 64;
    const Options options = readOptions(argc, argv, 6);
    if (!options.ok || options.repeat < 1)
        return 64;

    printSeconds("main_monotonic", mainAt);
    const double initStart = monotonicNow();
    std::optional<EngineSession> session;
    session.emplace(logFolderOf(options));
    const double initEnd = monotonicNow();
    printSeconds("init_seconds", initEnd - initStart);

    QString destination = QString::fromUtf8(argv[4]);
    if (!destination.endsWith(QLatin1Char('/')))
        destination += QLatin1Char('/');
    DownloadParameter parameter;
    parameter.VideoUrl = QString::fromUtf8(argv[2]);
    parameter.VideoExt = QString::fromUtf8(argv[3]);
    parameter.DestPath = destination;
    parameter.FileName = QString::fromUtf8(argv[5]);
    const QString file = destination + parameter.FileName + QLatin1Char('.') + parameter.VideoExt;

    // The first download pays for loading the engine; the later ones, each on
    // a new worker, show what a host that has run jobs before sees. The file
    // goes before each later one: the engine would resume a complete file.
    DownloadRun first;
    runDownload(*session, parameter, options, &first);
    if (first.ended == 0) {
        std::printf("error=no worker\n");
        return 2;
    }
    bool ok = downloadSucceeded(first, options, file);
    std::vector<double> warmJobs, warmToFirst;
    int warmFailed = 0;
    for (int n = 1; n < options.repeat; ++n) {
        QFile::remove(file);
        DownloadRun run;
        runDownload(*session, parameter, options, &run);
        if (!downloadSucceeded(run, options, file)) {
            ++warmFailed;
            continue;
        }
        warmJobs.push_back(run.ended - run.started);
        if (run.report.progressReports.load() > 0)
            warmToFirst.push_back(run.report.firstProgressAt - run.started);
        printRssCheckpoint(options.rssEvery, n + 1);
    }

    const DownloadReport &report = first.report;
    std::printf("callback=%s\n", options.noCallback ? "none" : "counting");
    printSeconds("job_start_monotonic", first.started);
    printSeconds("job_end_monotonic", first.ended);
    printSeconds("job_seconds", first.ended - first.started);
    std::printf("progress_reports=%ld\n", report.progressReports.load());
    if (report.progressReports.load() > 0) {
        printSeconds("first_progress_monotonic", report.firstProgressAt);
        printSeconds("last_progress_monotonic", report.lastProgressAt);
        std::printf("callback_total_seconds=%.9f\n", report.inCallback);
    }
    std::printf("final_reports=%d\nfinal_status=%d\n", report.finalReports.load(), report.finalStatus.load());
    if (options.repeat > 1) {
        std::printf("warm_downloads=%d\nwarm_failed=%d\n", options.repeat - 1, warmFailed);
        if (!warmJobs.empty())
            printSeconds("warm_job_median_seconds", medianOf(warmJobs));
        if (!warmToFirst.empty())
            printSeconds("warm_to_first_progress_median_seconds", medianOf(warmToFirst));
    }
    std::printf("file_bytes=%lld\n", static_cast<long long>(QFileInfo(file).size()));
    std::printf("peak_rss_kib=%ld\n", peakRssKib());
    std::fflush(stdout);

    session.reset();
    return ok && warmFailed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const double mainAt = monotonicNow();
    QCoreApplication app(argc, argv);
    // The library reads its script from its own file by a relative path.
    if (const QString error = enterLibraryFolder(); !error.isEmpty()) {
        std::fprintf(stderr, "benchhost: %s\n", qPrintable(error));
        return 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchhost parse URL COUNT [--log DIR] [--thumbs DIR] [--new-worker]\n"
                             "       benchhost parallel URL COUNT [--log DIR] [--thumbs DIR]\n"
                             "       benchhost download URL EXT DESTDIR NAME [--log DIR] [--no-callback] [--repeat N]\n");
        return 64;
    }
    if (std::strcmp(argv[1], "parse") == 0)
        return parseMain(argc, argv, mainAt);
    if (std::strcmp(argv[1], "download") == 0)
        return downloadMain(argc, argv, mainAt);
    if (std::strcmp(argv[1], "parallel") == 0)
        return parallelMain(argc, argv, mainAt);
    return 64;
}
