#include "pythonhost.h"

#include "logmanager.h"
#include "reelsiftlib.h"
#include "scriptoutput.h"

#include <csignal>

bool pythonReady = true;

namespace {

// Gives the lock to other threads for a moment and takes it back.
void yieldInterpreter()
{
    PyEval_RestoreThread(PyEval_SaveThread());
}

const char kScriptModule[] = "Reelsift";

void logStep(const char *function, const char *step)
{
    if (function)
        REELSIFT_LOG(function, "%s", step);
}

// The entry `name` of a module's dictionary when it is callable, or null.
PyRef callableEntry(PyObject *dict, const char *name)
{
    PyObject *entry = dict ? PyDict_GetItemString(dict, name) : nullptr; // borrowed
    if (!entry || !PyCallable_Check(entry))
        return {};
    Py_INCREF(entry);
    return PyRef(entry);
}

// Lets the script write what its cache file lacked, when it was loaded.
void saveScriptCaches()
{
    const PyRef save = loadedScriptEntryPoint("SaveCaches");
    PyRef result(save ? PyObject_CallObject(save.get(), nullptr) : nullptr);
    PyErr_Clear();
}

// Moves every object alive now out of the collector's reach, so that the
// final collections of Py_Finalize do not walk the whole engine once more;
// the script's own helper does it, as it does after its long stretches. Where
// no job loaded the script there is no engine to walk.
void freezeObjects()
{
    const PyRef freeze = loadedScriptEntryPoint("FreezeObjects");
    PyRef result(freeze ? PyObject_CallObject(freeze.get(), nullptr) : nullptr);
    PyErr_Clear();
}

// The library file: the archive appended to it holds the script module and
// the engine, which are found there before anywhere else.
const char kLibraryEntry[] = "./libReelsiftlib.so";
// Searched after the interpreter's own entries.
const char *const kTrailingEntries[] = {"./", "./Reeldll"};

void appendWhenMissing(PyObject *path, const char *text)
{
    PyRef entry(PyUnicode_FromString(text));
    if (entry && PySequence_Contains(path, entry.get()) == 0)
        PyList_Append(path, entry.get());
    PyErr_Clear();
}

// Puts the entry at the head of `path`, moving it there when an entry added
// since has gone ahead of it.
void putFirst(PyObject *path, const char *text)
{
    PyRef entry(PyUnicode_FromString(text));
    const Py_ssize_t at = entry ? PySequence_Index(path, entry.get()) : 0;
    if (at > 0)
        PySequence_DelItem(path, at);
    if (at != 0)
        PyList_Insert(path, 0, entry.get());
    PyErr_Clear();
}

// The interpreter's signal module, when it is first imported, takes SIGINT
// over if its handler is the default one, whatever the configuration said.
// It is imported here, while the interpreter starts, and SIGINT is given
// back to the host's handler.
void keepHostSigint(const struct sigaction &host)
{
    PyRef module(PyImport_ImportModule("_signal"));
    PyErr_Clear();
    sigaction(SIGINT, &host, nullptr);
}

} // namespace

void InitLizePython()
{
    if (!pythonReady || Py_IsInitialized())
        return;

    // The configuration-based start returns a status where the plain start
    // would abort the host process on failure.
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    // The standard library is the one of the interpreter whose library is
    // linked, not of whichever python3 comes first on PATH; PYTHONHOME still
    // overrides it.
    PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, REELSIFT_PYTHON_EXECUTABLE);
    // What the interpreter itself writes to its streams before the script
    // sends them to the log reaches the host's descriptors at once, whatever
    // PYTHONUNBUFFERED says, not in a buffer written out later or never.
    config.buffered_stdio = 0;
    // The host's signals stay the host's: the interpreter's own SIGINT
    // handler would swallow a Ctrl-C meant for the host. A job stops only
    // through the interface.
    config.install_signal_handlers = 0;
    struct sigaction hostSigint {};
    sigaction(SIGINT, nullptr, &hostSigint);
    addScriptOutputModule();
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status) || !Py_IsInitialized()) {
        REELSIFT_LOG("InitLizePython", "init python fail");
        pythonReady = false;
        return;
    }

    keepHostSigint(hostSigint);
    PyEval_ReleaseThread(PyThreadState_Get());
    REELSIFT_LOG("InitLizePython", "init python OK");
}

void FinalizePython()
{
    if (!pythonReady || !Py_IsInitialized())
        return;
    waitForWarmUp();
    PyGILState_Ensure();
    saveScriptCaches();
    freezeObjects();
    Py_Finalize();
}

JobInterpreterLock::JobInterpreterLock()
    : m_ready(Py_IsInitialized())
{
    if (!m_ready)
        return;
    m_tookLock = !PyGILState_Check();
    if (m_tookLock)
        m_state = PyGILState_Ensure();
    yieldInterpreter();
}

JobInterpreterLock::~JobInterpreterLock()
{
    if (!m_ready)
        return;
    yieldInterpreter();
    if (m_tookLock)
        PyGILState_Release(m_state);
}

CallInterpreterLock::CallInterpreterLock()
    : m_ready(Py_IsInitialized())
{
    if (!m_ready)
        return;
    m_state = PyGILState_Ensure();
}

CallInterpreterLock::~CallInterpreterLock()
{
    if (!m_ready)
        return;
    PyGILState_Release(m_state);
}

void setupScriptPath()
{
    PyObject *path = PySys_GetObject("path"); // borrowed
    if (!path || !PyList_Check(path))
        return;
    // A host runs jobs for as long as it stays up: an entry added again with
    // every job would make every later import search the repeats.
    for (const char *entry : kTrailingEntries)
        appendWhenMissing(path, entry);
    putFirst(path, kLibraryEntry);
}

PyRef scriptEntryPoint(const char *name, const char *function)
{
    logStep(function, "PyImport_Import");
    PyRef moduleName(PyUnicode_FromString(kScriptModule));
    PyRef module(moduleName ? PyImport_Import(moduleName.get()) : nullptr);
    if (!module)
        return {};
    logStep(function, "PyModule_GetDict");
    PyObject *dict = PyModule_GetDict(module.get()); // borrowed
    if (!dict)
        return {};
    logStep(function, "PyDict_GetItemString");
    return callableEntry(dict, name);
}

PyRef loadedScriptEntryPoint(const char *name)
{
    PyRef moduleName(PyUnicode_FromString(kScriptModule));
    PyRef module(moduleName ? PyImport_GetModule(moduleName.get()) : nullptr);
    return module ? callableEntry(PyModule_GetDict(module.get()), name) : PyRef();
}
