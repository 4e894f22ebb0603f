/*
 * Runs one download job by calling the script's driver object and turning its text answer into a
 * status, a recorded outcome and a report to the host. The inputs are converted to UTF-8 and
 * logged first. Then, under the interpreter lock, come the module path, the header dictionary, the
 * driver and the call, and a step that yields nothing ends the script work. The status starts as a
 * failure, so such an early end is still reported. The stop flag is read after the script has
 * answered and overrides that answer.
 */
#include "joblogblock.h"
#include "joboutcome.h"
#include "logmanager.h"
#include "logredaction.h"
#include "parserthread.h"
#include "pythonhost.h"
#include "pythonjson.h"

#include <QJsonDocument>

namespace {
const char *const kFunction = "ParserThread::WorkDownloadMode";

// The download's inputs as UTF-8, alive for the whole job.
struct DownloadTexts {
    // The log calls and the script call take bare pointers into these arrays, so this object must
    // outlive both. An unset string becomes an empty text, never a null pointer, so the script
    // gets an empty str for it and not None.
    explicit DownloadTexts(const DownloadParameter &p)
        : destPath(p.DestPath.toUtf8())
        , fileName(p.FileName.toUtf8())
        , proxy(p.Proxy.toUtf8())
        , ffmpegPath(p.FFmpegPath.toUtf8())
        , videoUrl(p.VideoUrl.toUtf8())
        , videoExt(p.VideoExt.toUtf8())
        , audioUrl(p.AudioUrl.toUtf8())
        , audioExt(p.AudioExt.toUtf8())
    {
    }
    QByteArray destPath, fileName, proxy, ffmpegPath, videoUrl, videoExt, audioUrl, audioExt;
};

// The proxy and the two media addresses are taken from `p`, because the redacting functions work
// on the QString; a new field that can carry credentials has to go the same way.
void logParameters(const DownloadParameter &p, const DownloadTexts &t)
{
    REELSIFT_LOG(kFunction, "DestPath:%s", t.destPath.constData());
    REELSIFT_LOG(kFunction, "FileName:%s", t.fileName.constData());
    REELSIFT_LOG(kFunction, "Proxy:%s", redactedProxy(p.Proxy).toUtf8().constData());
    REELSIFT_LOG(kFunction, "ffmpegPath:%s", t.ffmpegPath.constData());
    REELSIFT_LOG(kFunction, "VideoUrl:%s", redactedAddress(p.VideoUrl).toUtf8().constData());
    REELSIFT_LOG(kFunction, "VideoExt:%s", t.videoExt.constData());
    REELSIFT_LOG(kFunction, "AudioUrl:%s", redactedAddress(p.AudioUrl).toUtf8().constData());
    REELSIFT_LOG(kFunction, "AudioExt:%s", t.audioExt.constData());
}

// Null when the dictionary cannot be created, which ends the job as failed. An empty map gives an
// empty dictionary, and the job goes on.
PyRef headerDictionary(const QMap<QString, QString> &headers)
{
    PyRef dict(PyDict_New());
    for (auto it = headers.cbegin(); dict && it != headers.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray value = it.value().toUtf8();
        REELSIFT_LOG(kFunction, "HttpHeadersMap:*********Key:%s*********Value:%s", name.constData(),
                     redactedHeaderValue(it.key(), it.value()).toUtf8().constData());
        // The dictionary takes a reference of its own, so the one held here can go at the end of
        // each round.
        PyRef pyValue(PyUnicode_FromString(value.constData()));
        if (pyValue)
            PyDict_SetItemString(dict.get(), name.constData(), pyValue.get());
    }
    return dict;
}

// Makes the download driver object of the script module, or null.
PyRef makeDriver()
{
    const PyRef driverClass = scriptEntryPoint("ParseDownload", kFunction);
    if (!driverClass)
        return {};

    REELSIFT_LOG(kFunction, "PyObject_Call");
    // PyObject_Call requires a tuple even when there are no arguments.
    PyRef noArgs(PyTuple_New(0));
    return PyRef(noArgs ? PyObject_Call(driverClass.get(), noArgs.get(), nullptr) : nullptr);
}

// Calls the driver's DownloadVideo with the job's inputs and engine options.
PyRef downloadVideo(const PyRef &driver, long self, const DownloadTexts &t, const PyRef &headers,
                    const QJsonObject &engineOptions, ProgressDetailStore *detail)
{
    REELSIFT_LOG(kFunction, "PyObject_CallMethod");
    const PyRef method(PyObject_GetAttrString(driver.get(), "DownloadVideo"));
    // The format has to match the arguments one for one: a long, eight strings, one object. The
    // order is not that of DownloadTexts, as the proxy and the ffmpeg path follow the media
    // addresses. "O" adds a reference, so the caller keeps its own to the headers.
    const PyRef args(Py_BuildValue("(l,s,s,s,s,s,s,s,s,O)", self, t.destPath.constData(), t.fileName.constData(),
                                   t.videoUrl.constData(), t.videoExt.constData(), t.audioUrl.constData(),
                                   t.audioExt.constData(), t.proxy.constData(), t.ffmpegPath.constData(),
                                   headers.get()));
    const PyRef keywords = engineOptionsKeywords(engineOptions);
    const PyRef reporter = progressDetailReporter(detail);
    // The null checks must come before the dictionary call, which needs both objects. The reporter
    // joins the engine options as one more keyword and would replace an option of the same name.
    // An empty return is judged as a failed download.
    if (!method || !args || !keywords || !reporter
        || PyDict_SetItemString(keywords.get(), "progress_detail", reporter.get()) < 0)
        return {};
    return PyRef(PyObject_Call(method.get(), args.get(), keywords.get()));
}

// What the script's DownloadVideo answered, read in this one place: "true",
// "false", "refused: WHY" for a download that would write over, append to or
// follow a file it did not start, or that another download is writing, and
// otherwise the text of the failure (a traceback).
struct ScriptAnswer {
    enum Kind { Success, Failure, Refusal } kind;
    // Points into the text that was read or at a literal, so it is valid no longer than the
    // script's result object.
    const char *reason;
};

ScriptAnswer readScriptAnswer(const char *text)
{
    static const char kRefused[] = "refused: ";
    if (qstrcmp(text, "true") == 0)
        return {ScriptAnswer::Success, ""};
    // The length leaves out the terminating null, so 9 characters are compared: "refused: file
    // exists" gives the reason "file exists". The comparison is case-sensitive, and a text that
    // matches neither form counts as a failure.
    if (qstrncmp(text, kRefused, sizeof kRefused - 1) == 0)
        return {ScriptAnswer::Refusal, text + sizeof kRefused - 1};
    return {ScriptAnswer::Failure, text};
}

// The outcome that the script's result gives, before a stop request is considered.
qint32 judgeResult(const PyRef &result)
{
    if (!result) {
        REELSIFT_LOG(kFunction, "********* down fail ********** result");
        return DownloadFail;
    }
    REELSIFT_LOG(kFunction, "PyArg_Parse");
    const char *text = nullptr;
    // The text belongs to the result object and is not freed here. A result that is not a str,
    // such as Python's True, makes the parse fail with an exception, which is cleared so that it
    // is not pending in the Python calls that follow.
    if (!PyArg_Parse(result.get(), "s", &text)) {
        PyErr_Clear();
        text = "";
    }
    const ScriptAnswer answer = readScriptAnswer(text);
    if (answer.kind == ScriptAnswer::Success) {
        REELSIFT_LOG(kFunction, "********* down success ********* result");
        return DownloadSuccess;
    }
    if (answer.kind == ScriptAnswer::Refusal)
        REELSIFT_LOG(kFunction, "download refused: %s", answer.reason);
    REELSIFT_LOG(kFunction, "******** down fail ********* result");
    return DownloadFail;
}
// The job's outcome for its report's status and what the script noted.
JobOutcome downloadOutcome(qint32 status, const JobOutcome &noted)
{
    // Success comes first, so an error the script noted on the way to a finished download is
    // dropped.
    if (status == DownloadSuccess)
        return {};
    if (status == DownloadManualStop)
        return scriptOutcome(QStringLiteral("stopped"), 0, QString());
    // A failure without a noted error, such as a driver that could not be made, still gets a
    // general one, so a failed job is not recorded as free of errors.
    if (noted.error == JobError::None)
        return scriptOutcome(QStringLiteral("engine"), 0, QStringLiteral("the download failed"));
    return noted;
}
} // namespace

void ParserThread::WorkDownloadMode()
{
    const JobLogBlock block(kFunction, m_identify, "*****DownloadMode***************begin***************",
                            "*****DownloadMode*****************end****************");
    qint32 outcome = DownloadFail;
    JobOutcome jobOutcome;
    // A worker can be started again, and a job that fails early reports this value, so progress
    // left from the job before must go.
    m_lastProgress.store(0);
    m_progressDetail.set({});
    const DownloadTexts texts(m_downloadParameter);
    logParameters(m_downloadParameter, texts);
    // The script gets engineOptions(), while the log line is built from shownOptions().
    const QJsonObject engineOptions = m_jobOptions.engineOptions();
    if (!engineOptions.isEmpty())
        REELSIFT_LOG(kFunction, "engine options:%s",
                     QJsonDocument(m_jobOptions.shownOptions()).toJson(QJsonDocument::Compact).constData());

    {
        JobInterpreterLock lock;
        if (lock.ready()) {
            // Declared after the lock and before the references, so on leaving the block the
            // references go first, then this guard, and the lock last; the first two need the
            // interpreter.
            const DiscardPendingErrors discard;
            SetupModulePath();
            PyRef headers = headerDictionary(m_downloadParameter.HttpHeadersMap);
            PyRef driver = headers ? makeDriver() : PyRef();
            if (driver) {
                // The number is the address of the Reelsiftlib base, so code that turns it back
                // into a pointer must cast to that type.
                const long self = reinterpret_cast<long>(static_cast<Reelsiftlib *>(this));
                const PyRef result = downloadVideo(driver, self, texts, headers, engineOptions, &m_progressDetail);
                outcome = judgeResult(result);
                jobOutcome = takeScriptOutcome();
                // Read after the call, so a stop wins even over an answer of "true". Without a
                // driver this is not reached, and a stopped worker reports a failure.
                if (m_stopFlag.load() == 1) {
                    REELSIFT_LOG(kFunction, "******** down Manual stop ********");
                    outcome = DownloadManualStop;
                }
            }
        }
    }

    // This and the report come after the lock's block has closed, so the host's callback does not
    // run under the lock taken here.
    FinishJob(downloadOutcome(outcome, jobOutcome), QByteArray());
    DownloadCallBackInfo info;
    info.Status = outcome;
    // Success reports 100 whatever was stored last; a download that failed or was stopped after 42
    // reports 42. The struct lives on this stack, so the host must copy what it wants to keep
    // before its callback returns.
    info.Progress = outcome == DownloadSuccess ? 100 : m_lastProgress.load();
    Report(DownloadMode, &info);
}
