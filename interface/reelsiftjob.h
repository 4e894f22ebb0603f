#pragma once

#include "reelsift_export.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class Reelsiftlib;

// What kind of failure ended a job, for a program to act on.
enum class JobError : qint32 {
    None,          // the job did what it was asked
    Stopped,       // the host asked it to stop
    Network,       // no connection, a refused or broken one, a time-out, a proxy or TLS failure
    HttpStatus,    // the server answered with an error status (httpStatus)
    LoginRequired, // the page needs a login: cookies may help (401, or the site says so)
    Unavailable,   // the video is private, removed or not available from here
    Unsupported,   // the page holds no video the engine can read
    Refused,       // the library left a file alone that it did not start, or that another download writes
    Disk,          // the file could not be written: a full disk, no permission, a bad name
    Ffmpeg,        // ffmpeg is missing or failed
    Engine,        // anything else the engine reported
};

// The outcome of a worker's last finished job.
struct JobOutcome {
    JobError error = JobError::None;
    qint32 httpStatus = 0; // the server's status where it gave one, else 0
    QString reason;        // one line a person can read; empty for JobError::None
};

// Where a running download stands.
struct DownloadProgressDetail {
    qint64 doneBytes = 0;
    qint64 totalBytes = -1;    // -1: not known
    double bytesPerSecond = 0; // over the bytes fetched in this job only
    qint64 secondsLeft = -1;   // -1: not known
    qint32 stream = 0;         // 0: the video stream or the only one, 1: the audio stream of a pair
    qint32 phase = 0;          // 0: downloading, 1: merging
};

// Sets an option of the later jobs of `worker`, parser and download jobs
// alike, until it is set again; workers do not share options. An empty
// `value` clears the option, and the engine's own default applies again.
// Returns false, and changes nothing, for an unknown name, an unusable value
// or a worker that Creat did not make. Call it on the host's thread while the
// worker is idle.
//
//   "js-runtime"  the JavaScript runtime the engine may run for the sites
//                 that need one: "RUNTIME:PATH" or "PATH". RUNTIME is deno,
//                 node, bun or quickjs; without it the program's file name
//                 tells (node, nodejs, deno, bun, quickjs, qjs). PATH must be
//                 an executable file; a relative one is taken from the
//                 current folder at the call.
//   "cookies-file"          a Netscape cookies.txt file, only read
//   "cookies-from-browser"  BROWSER[:PROFILE]: firefox, chromium, chrome,
//                           brave, edge, opera or vivaldi; a profile's name
//                           or folder
//   "limit-rate"            bytes a second: "800000", "500K", "1.5M"
//   "retries"               0 to 100
//   "fragments-at-once"     1 to 64 fragments of an HLS or DASH stream
//   "user-agent", "referer" those request headers
//   "header"                one more "Name: value" request header a call
//   "subtitle-langs"        "en,de", "all", "en.*": the document's
//                           requested subtitles
// The host guide tells more of each.
REELSIFT_EXPORT bool SetJobOption(Reelsiftlib *worker, const QString &name, const QString &value);

// The outcome of the last job of `worker` that has finished, parser or
// download job, from that job alone: other workers' jobs running at the same
// time do not change it. JobError::None before the first job ends. Call it
// once the job's final report has come.
REELSIFT_EXPORT JobOutcome LastJobOutcome(Reelsiftlib *worker);

// The information document, as JSON text, that the last parser job of
// `worker` read: everything the engine found on the page, subtitles,
// chapters, description, uploader and upload date among it, beyond the
// records. Empty after a parse that found no video.
REELSIFT_EXPORT QByteArray LastInfoDocument(Reelsiftlib *worker);

// Where the running download of `worker` stands; from any thread, at any
// time. Between downloads, the figures of the last one.
REELSIFT_EXPORT DownloadProgressDetail ProgressDetail(Reelsiftlib *worker);
