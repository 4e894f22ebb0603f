/*
 * Gives the interpreter a built-in module whose one function redacts a line of script output and
 * logs it.
 */
#include "scriptoutput.h"

#include "logmanager.h"
#include "logredaction.h"
#include "pythonhost.h"

namespace {

PyObject *writeLine(PyObject *, PyObject *args)
{
    const char *text = nullptr;
    if (!PyArg_ParseTuple(args, "s", &text))
        return nullptr;
    const QByteArray line = redactedAddresses(QString::fromUtf8(text)).toUtf8();
    // Other interpreter threads can run while the log is written. The line is a separate copy, so
    // nothing in this stretch touches an interpreter object.
    Py_BEGIN_ALLOW_THREADS
    REELSIFT_LOG("Python", "engine: %s", line.constData());
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

PyMethodDef kMethods[] = {
    {"line", writeLine, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT, "_reelsift_output", nullptr, -1, kMethods,
                       nullptr, nullptr, nullptr, nullptr};

PyObject *makeModule()
{
    return PyModule_Create(&kModule);
}

} // namespace

void addScriptOutputModule()
{
    PyImport_AppendInittab("_reelsift_output", &makeModule);
}
