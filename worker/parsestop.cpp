#include "pythonhost.h"

#include "parsestop.h"

namespace {

// A true attribute of the handle; false when it is missing or not true.
bool attributeIsTrue(PyObject *handle, const char *name)
{
    PyRef value(PyObject_GetAttrString(handle, name));
    const int truth = value ? PyObject_IsTrue(value.get()) : -1;
    if (truth < 0)
        PyErr_Clear();
    return truth > 0;
}

// Has the script's interruption raised on the parse's thread at its next step
// in the interpreter: for the first stop only, and only while the script says
// that its thread may be interrupted. Runs no interpreter code, so the lock
// stays with this thread from the check to the raising.
void interruptParse(PyObject *handle)
{
    if (attributeIsTrue(handle, "stopped") || !attributeIsTrue(handle, "interruptible"))
        return;
    PyRef thread(PyObject_GetAttrString(handle, "thread"));
    PyRef interruption(thread ? PyObject_GetAttrString(handle, "interruption") : nullptr);
    const unsigned long id = interruption ? PyLong_AsUnsignedLong(thread.get()) : 0;
    if (PyErr_Occurred()) {
        PyErr_Clear();
        return;
    }
    if (interruption && PyExceptionClass_Check(interruption.get()))
        PyThreadState_SetAsyncExc(id, interruption.get());
}

// Tells the script's stop handle to stop its parse.
void stopParse(PyObject *handle)
{
    PyRef answer(PyObject_CallMethod(handle, "stop", nullptr));
    if (!answer)
        PyErr_Clear();
}

} // namespace

void ParseStop::attach(PyObject *handle)
{
    m_handle.store(handle);
    if (m_stopFlag.load())
        stopParse(handle);
}

void ParseStop::detach()
{
    m_handle.store(nullptr);
}

void ParseStop::notify()
{
    // Nothing to do, and no lock to take, while no script call runs.
    if (!m_handle.load())
        return;
    CallInterpreterLock lock;
    if (!lock.ready())
        return;
    const KeepPendingError kept;
    // Read again under the lock: the job may have ended its call meanwhile.
    // The own reference keeps the handle alive should the job end it while
    // the call below gives the lock to other threads.
    PyObject *handle = m_handle.load();
    if (!handle)
        return;
    Py_INCREF(handle);
    const PyRef held(handle);
    interruptParse(held.get());
    stopParse(held.get());
}
