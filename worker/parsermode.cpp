#include "joblogblock.h"
#include "joboutcome.h"
#include "logmanager.h"
#include "logredaction.h"
#include "media/documentreader.h"
#include "media/formatlist.h"
#include "media/thumbnailfetcher.h"
#include "parserthread.h"
#include "pythonhost.h"
#include "pythonjson.h"

#include <QJsonDocument>

#include <utility>

namespace {
const char *const kFunction = "ParserThread::WorkParserMode";

// The script's stop handle of the page parse that the next SniffingURL call
// on this thread runs, kept in `stop` for as long as this object lives. A
// script without handles runs its parse without a way to stop it early.
class AttachedStop
{
public:
    explicit AttachedStop(ParseStop &stop)
        : m_stop(stop)
    {
        const PyRef begin = loadedScriptEntryPoint("BeginSniffing");
        if (begin)
            m_handle = PyRef(PyObject_CallObject(begin.get(), nullptr));
        if (!m_handle) {
            PyErr_Clear();
            return;
        }
        m_stop.attach(m_handle.get());
    }
    ~AttachedStop()
    {
        if (m_handle)
            m_stop.detach();
    }
    AttachedStop(const AttachedStop &) = delete;
    AttachedStop &operator=(const AttachedStop &) = delete;

    // Whether the parse was stopped; no exception may be pending.
    bool stopped() const
    {
        if (!m_handle)
            return false;
        PyRef value(PyObject_GetAttrString(m_handle.get(), "stopped"));
        const int truth = value ? PyObject_IsTrue(value.get()) : -1;
        if (truth < 0)
            PyErr_Clear();
        return truth > 0;
    }

private:
    ParseStop &m_stop;
    PyRef m_handle;
};

// Runs SniffingURL in the script module with the job's engine options; true
// with the returned document in `document` when the call gave back text.
// `stop` reaches the parse while the call runs.
bool sniff(const QByteArray &url, const QByteArray &proxy, const QJsonObject &engineOptions, ParseStop &stop,
           QByteArray *document)
{
    const PyRef function = scriptEntryPoint("SniffingURL", kFunction);
    if (!function)
        return false;

    PyRef args(proxy.isEmpty() ? Py_BuildValue("(s)", url.constData())
                               : Py_BuildValue("(ss)", url.constData(), proxy.constData()));
    const PyRef keywords = engineOptionsKeywords(engineOptions);
    if (!args || !keywords)
        return false;

    const AttachedStop attached(stop);
    REELSIFT_LOG(kFunction, "PyEval_CallObject");
    PyRef result(PyObject_Call(function.get(), args.get(), keywords.get()));
    if (!result)
        return false;
    if (attached.stopped())
        REELSIFT_LOG(kFunction, "[SniffingURL] stopped");

    REELSIFT_LOG(kFunction, "PyArg_Parse");
    const char *text = nullptr;
    if (!PyArg_Parse(result.get(), "s", &text))
        return false;
    REELSIFT_LOG(kFunction, "[SniffingURL] call successfull");
    *document = QByteArray(text);
    return true;
}
// The Cookie headers that the script noted for the pictures of the parse
// that ended on this thread; none when it cannot be asked.
QHash<QString, QByteArray> takeThumbnailCookies()
{
    const KeepPendingError keep;
    QHash<QString, QByteArray> cookies;
    const PyRef take = loadedScriptEntryPoint("TakeThumbnailCookies");
    PyRef found(take ? PyObject_CallObject(take.get(), nullptr) : nullptr);
    if (!found || !PyDict_Check(found.get()))
        return cookies;
    PyObject *key = nullptr;
    PyObject *value = nullptr;
    for (Py_ssize_t at = 0; PyDict_Next(found.get(), &at, &key, &value);) {
        const char *address = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
        const char *header = PyUnicode_Check(value) ? PyUnicode_AsUTF8(value) : nullptr;
        if (address && header)
            cookies.insert(QString::fromUtf8(address), QByteArray(header));
    }
    return cookies;
}

// A parse that found videos succeeded whatever the engine reported on the
// way (a playlist's broken entry); one that found none failed, if the engine
// said nothing, because the page holds no video it can read.
JobOutcome parseOutcome(bool parsed, bool stopped, JobOutcome noted)
{
    if (parsed)
        return {};
    if (stopped)
        return scriptOutcome(QStringLiteral("stopped"), 0, QString());
    if (noted.error == JobError::None)
        return scriptOutcome(QStringLiteral("unsupported"), 0, QString());
    return noted;
}
} // namespace

void ParserThread::WorkParserMode()
{
    const JobLogBlock block(kFunction, m_identify, "=====ParserMode=============begin===============",
                            "=====ParserMode=========================end========================");
    const QByteArray url = m_url.toUtf8();
    const QByteArray proxy = m_proxy.toUtf8();
    REELSIFT_LOG(kFunction, "url:%s ", redactedAddress(m_url).toUtf8().constData());
    REELSIFT_LOG(kFunction, "proxy:%s", redactedProxy(m_proxy).toUtf8().constData());
    const QJsonObject engineOptions = m_jobOptions.engineOptions();
    if (!engineOptions.isEmpty())
        REELSIFT_LOG(kFunction, "engine options:%s",
                     QJsonDocument(m_jobOptions.shownOptions()).toJson(QJsonDocument::Compact).constData());

    QByteArray document;
    bool sniffed = false;
    JobOutcome outcome;
    {
        JobInterpreterLock lock;
        if (lock.ready()) {
            const DiscardPendingErrors discard;
            SetupModulePath();
            sniffed = sniff(url, proxy, engineOptions, m_parseStop, &document);
            outcome = takeScriptOutcome();
            m_thumbnailCookies = takeThumbnailCookies();
        }
    }

    bool parsed = false;
    if (sniffed) {
        REELSIFT_LOG(kFunction, "ParseData");
        parsed = ParseData(document.constData());
        REELSIFT_LOG(kFunction, "%s", parsed ? "pasre success" : "pasre fail");
    } else {
        REELSIFT_LOG(kFunction, "pasre fail");
    }

    FinishJob(parseOutcome(parsed, m_stopFlag.load() == 1, outcome), parsed ? document : QByteArray());
    Report(ParserMode, m_mediaInfoList.get());
}

bool ParserThread::ParseData(const char *document)
{
    ClearMediaInfoList();
    ThumbnailFetcher thumbnails(m_thumbnailsPath, m_proxy);
    thumbnails.setCookies(std::exchange(m_thumbnailCookies, {}));
    for (std::unique_ptr<MediaInfo> &record : readDocument(QByteArray(document), m_url, thumbnails))
        m_mediaInfoList->append(record.release());
    return !m_mediaInfoList->isEmpty();
}

void ParserThread::ParseFormats(QJsonObject video, MediaInfo *record)
{
    readFormats(video, record);
}

QString ParserThread::MakeFormatLabel(QString text, int width, int height)
{
    return formatLabel(text, width, height);
}

QString ParserThread::Doloadthumbnails(QString address, QString name)
{
    return ThumbnailFetcher(m_thumbnailsPath, m_proxy).fetch(address, name);
}
