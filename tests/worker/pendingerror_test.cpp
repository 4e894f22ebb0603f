// What the pending-error guards leave behind: a job's script work leaves no
// exception for the interpreter to act on, and a call made into a running
// job's thread hands back the exception that job had pending.

#include "reelsiftlib.h"
#include "worker/pythonhost.h"

#include <gtest/gtest.h>

namespace {

// The type of the pending exception, or null; the exception stays pending.
PyObject *pendingType()
{
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_Restore(type, value, traceback);
    return type;
}

} // namespace

TEST(PendingErrors, JobWorkLeavesNoneAndACallKeepsTheJobsOwn)
{
    InitLizePython();
    ASSERT_TRUE(Py_IsInitialized());
    {
        JobInterpreterLock lock;
        ASSERT_TRUE(lock.ready());

        // An exit request raised by script work is discarded, not acted on.
        {
            const DiscardPendingErrors discard;
            PyErr_SetString(PyExc_SystemExit, "from the script");
        }
        EXPECT_EQ(pendingType(), nullptr);

        // The lock itself leaves a pending exception alone.
        {
            JobInterpreterLock nested;
            PyErr_SetString(PyExc_KeyError, "pending");
        }
        EXPECT_EQ(pendingType(), PyExc_KeyError);

        // A call made meanwhile discards its own exception and gives the
        // earlier one back, with its value.
        {
            CallInterpreterLock call;
            ASSERT_TRUE(call.ready());
            const KeepPendingError kept;
            EXPECT_EQ(pendingType(), nullptr);
            PyErr_SetString(PyExc_ValueError, "from the call");
        }
        PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        const PyRef heldType(type), heldValue(value), heldTraceback(traceback);
        EXPECT_EQ(type, PyExc_KeyError);
        const PyRef text(value ? PyObject_Str(value) : nullptr);
        ASSERT_TRUE(text);
        EXPECT_STREQ(PyUnicode_AsUTF8(text.get()), "pending");
        EXPECT_EQ(pendingType(), nullptr);

        // Nothing pending at all: a call leaves nothing.
        {
            CallInterpreterLock call;
            const KeepPendingError kept;
            PyErr_SetString(PyExc_ValueError, "from the call");
        }
        EXPECT_EQ(pendingType(), nullptr);
    }
    FinalizePython();
}
