#include "pythonhost.h"

#include "parsestop.h"

void stopParse(PyObject *handle)
{
    PyRef answer(PyObject_CallMethod(handle, "stop", nullptr));
    if (!answer)
        PyErr_Clear();
}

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
    // Read again under the lock: the job may have ended its call meanwhile.
    // The own reference keeps the handle alive should the job end it while
    // the call below gives the lock to other threads.
    PyObject *handle = m_handle.load();
    if (!handle)
        return;
    Py_INCREF(handle);
    const PyRef held(handle);
    stopParse(held.get());
}
