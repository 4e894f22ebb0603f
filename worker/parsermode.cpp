#include "logmanager.h"
#include "logredaction.h"
#include "parserthread.h"
#include "pythonhost.h"

#include <QDateTime>

namespace {
const char *const kFunction = "ParserThread::WorkParserMode";

// The script's stop handle of the page parse that the next SniffingURL call
// on this thread runs, kept in `stop` for as long as this object lives. A
// script without handles runs its parse without a way to stop it early.
class AttachedStop
{
public:
    AttachedStop(ParseStop &stop, PyObject *dict)
        : m_stop(stop)
    {
        PyObject *begin = PyDict_GetItemString(dict, "BeginSniffing"); // borrowed
        if (begin && PyCallable_Check(begin))
            m_handle = PyRef(PyObject_CallObject(begin, nullptr));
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

// Runs SniffingURL in the script module; true with the returned document in
// `document` when the call gave back text. `stop` reaches the parse while
// the call runs.
bool sniff(const QByteArray &url, const QByteArray &proxy, ParseStop &stop, QByteArray *document)
{
    REELSIFT_LOG(kFunction, "PyImport_Import");
    PyRef name(PyUnicode_FromString("Reelsift"));
    PyRef module(name ? PyImport_Import(name.get()) : nullptr);
    if (!module)
        return false;

    REELSIFT_LOG(kFunction, "PyModule_GetDict");
    PyObject *dict = PyModule_GetDict(module.get()); // borrowed
    if (!dict)
        return false;

    REELSIFT_LOG(kFunction, "PyDict_GetItemString");
    PyObject *function = PyDict_GetItemString(dict, "SniffingURL"); // borrowed
    if (!function || !PyCallable_Check(function))
        return false;

    PyRef args(proxy.isEmpty() ? Py_BuildValue("(s)", url.constData())
                               : Py_BuildValue("(ss)", url.constData(), proxy.constData()));
    if (!args)
        return false;

    const AttachedStop attached(stop, dict);
    REELSIFT_LOG(kFunction, "PyEval_CallObject");
    PyRef result(PyObject_CallObject(function, args.get()));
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
} // namespace

void ParserThread::WorkParserMode()
{
    const QByteArray time = QDateTime::currentDateTime().toString(Qt::TextDate).toUtf8();
    REELSIFT_LOG(kFunction, "%s", "");
    REELSIFT_LOG(kFunction, "%d=====ParserMode=============begin===============%s", m_identify, time.constData());

    const QByteArray url = m_url.toUtf8();
    const QByteArray proxy = m_proxy.toUtf8();
    REELSIFT_LOG(kFunction, "url:%s ", redactedAddress(m_url).toUtf8().constData());
    REELSIFT_LOG(kFunction, "proxy:%s", redactedProxy(m_proxy).toUtf8().constData());

    QByteArray document;
    bool sniffed = false;
    {
        JobInterpreterLock lock;
        if (lock.ready()) {
            SetupModulePath();
            sniffed = sniff(url, proxy, m_parseStop, &document);
        }
    }

    if (sniffed) {
        REELSIFT_LOG(kFunction, "ParseData");
        REELSIFT_LOG(kFunction, "%s", ParseData(document.constData()) ? "pasre success" : "pasre fail");
    } else {
        REELSIFT_LOG(kFunction, "pasre fail");
    }

    Report(ParserMode, m_mediaInfoList.get());

    REELSIFT_LOG(kFunction, "%d=====ParserMode=========================end========================%s", m_identify,
                 time.constData());
    REELSIFT_LOG(kFunction, "%s", "");
}
