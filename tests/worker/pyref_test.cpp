// The owned-reference guard: what it holds is given up when it is replaced.

#include "reelsiftlib.h"
#include "worker/pythonhost.h"

#include <gtest/gtest.h>

namespace {

// A new object of a class of its own, which can be watched by a weak reference.
PyRef newWatchable()
{
    PyRef globals(PyDict_New());
    PyRef ran(PyRun_String("class Watched: pass\nobject = Watched()\n", Py_file_input, globals.get(), globals.get()));
    if (!ran)
        return {};
    PyObject *object = PyDict_GetItemString(globals.get(), "object"); // borrowed
    Py_XINCREF(object);
    return PyRef(object);
}

bool alive(PyObject *weak)
{
    return PyWeakref_GetObject(weak) != Py_None;
}

} // namespace

TEST(PyRef, MoveAssignmentGivesUpTheOldObjectAtOnce)
{
    InitLizePython();
    ASSERT_TRUE(Py_IsInitialized());
    {
        JobInterpreterLock lock;
        ASSERT_TRUE(lock.ready());
        PyRef held = newWatchable();
        PyRef replacement = newWatchable();
        ASSERT_TRUE(held && replacement);
        PyRef heldWatch(PyWeakref_NewRef(held.get(), nullptr));
        PyRef replacementWatch(PyWeakref_NewRef(replacement.get(), nullptr));
        ASSERT_TRUE(heldWatch && replacementWatch);

        held = std::move(replacement);
        EXPECT_FALSE(alive(heldWatch.get())) << "the object held before lives on";
        EXPECT_TRUE(alive(replacementWatch.get()));
        EXPECT_FALSE(replacement);

        // Assigning a reference to itself keeps its object.
        PyRef &same = held;
        held = std::move(same);
        EXPECT_TRUE(alive(replacementWatch.get()));

        held = PyRef();
        EXPECT_FALSE(alive(replacementWatch.get()));
    }
    FinalizePython();
}
