#pragma once

#include <Python.h>

#include <utility>

// False once the interpreter failed to start; no worker is created then.
extern bool pythonReady;

// Lets the interpreter find the script module and the engine in the archive
// appended to the library: the library file first on the module path, "./"
// and "./Reeldll" after the interpreter's own entries. Each entry is added
// once however many jobs run. Only called while the interpreter's lock is held.
void setupScriptPath();

// Waits until a warm-up started by WarmUpPython has ended.
void waitForWarmUp();

// Holds the interpreter's lock for one job's script work and gives other
// threads a turn on either side of it. A thread that already held the lock
// keeps it afterwards.
class JobInterpreterLock
{
public:
    JobInterpreterLock();
    ~JobInterpreterLock();
    JobInterpreterLock(const JobInterpreterLock &) = delete;
    JobInterpreterLock &operator=(const JobInterpreterLock &) = delete;

    // False when there is no interpreter to run script work in.
    bool ready() const { return m_ready; }

private:
    bool m_ready = false;
    bool m_tookLock = false;
    PyGILState_STATE m_state = PyGILState_UNLOCKED;
};

// Holds the interpreter's lock for a short call made from any thread, such as
// a host's thread that asks a running job to stop; the lock may already be
// held by that thread.
class CallInterpreterLock
{
public:
    CallInterpreterLock();
    ~CallInterpreterLock();
    CallInterpreterLock(const CallInterpreterLock &) = delete;
    CallInterpreterLock &operator=(const CallInterpreterLock &) = delete;

    // False when there is no interpreter to call.
    bool ready() const { return m_ready; }

private:
    bool m_ready = false;
    PyGILState_STATE m_state = PyGILState_UNLOCKED;
};

// Discards, never prints, every exception still pending when it goes, so that
// an exit request raised by the script never reaches the interpreter's exit
// handling. Made inside a lock, for a job's script work.
class DiscardPendingErrors
{
public:
    DiscardPendingErrors() = default;
    ~DiscardPendingErrors() { PyErr_Clear(); }
    DiscardPendingErrors(const DiscardPendingErrors &) = delete;
    DiscardPendingErrors &operator=(const DiscardPendingErrors &) = delete;
};

// Sets aside the exception pending when it is made; when it goes, discards
// whatever the calls in between left pending and puts the earlier one back.
// Made inside a lock, for a call into a thread's running script work.
class KeepPendingError
{
public:
    KeepPendingError() { PyErr_Fetch(&m_type, &m_value, &m_traceback); }
    ~KeepPendingError()
    {
        PyErr_Clear();
        PyErr_Restore(m_type, m_value, m_traceback);
    }
    KeepPendingError(const KeepPendingError &) = delete;
    KeepPendingError &operator=(const KeepPendingError &) = delete;

private:
    PyObject *m_type = nullptr;
    PyObject *m_value = nullptr;
    PyObject *m_traceback = nullptr;
};

// One owned reference to an interpreter object. Only used while the lock is held.
class PyRef
{
public:
    PyRef() = default;
    explicit PyRef(PyObject *owned) : m_object(owned) {}
    ~PyRef() { Py_XDECREF(m_object); }
    PyRef(PyRef &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    // The reference held before is given up at once, not handed to `other`.
    PyRef &operator=(PyRef &&other) noexcept
    {
        if (this != &other) {
            PyObject *old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            Py_XDECREF(old);
        }
        return *this;
    }
    PyRef(const PyRef &) = delete;
    PyRef &operator=(const PyRef &) = delete;

    PyObject *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    PyObject *m_object = nullptr;
};

// The script module's callable `name`, importing the module first when it is
// not loaded yet; null when the import fails or there is no such callable.
// Each step is logged under `function`, unless that is null.
PyRef scriptEntryPoint(const char *name, const char *function);

// The callable `name` of the script module when it is loaded already; null
// otherwise. Imports and logs nothing.
PyRef loadedScriptEntryPoint(const char *name);
