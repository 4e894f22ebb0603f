#pragma once

#include <Python.h>

#include <utility>

// False once the interpreter failed to start; no worker is created then.
extern bool pythonReady;

// Lets the interpreter find the script module and the engine in the archive
// appended to the library. Only called while the interpreter's lock is held.
void setupScriptPath();

// Waits until a warm-up started by WarmUpPython has ended.
void waitForWarmUp();

// Holds the interpreter's lock for one job's script work. A thread that already
// held the lock keeps it afterwards. Every exception still pending when the work
// ends is discarded, never printed, so an exit request raised by the script
// never reaches the interpreter's exit handling.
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
// held by that thread. An exception that the call leaves pending is discarded,
// and one that was pending before is kept.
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
