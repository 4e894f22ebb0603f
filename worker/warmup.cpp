/*
 * Runs the script's WarmUp function on a background thread, which waitForWarmUp() joins.
 */
#include "reelsiftwarmup.h"

#include "logmanager.h"
#include "pythonhost.h"

#include <QByteArray>

#include <thread>

namespace {
// A host that exits without FinalizePython leaves the thread to the exit.
struct WarmUpThread {
    std::thread thread;
    ~WarmUpThread()
    {
        // Destroying a std::thread that is still joinable would terminate the process.
        if (thread.joinable())
            thread.detach();
    }
};
WarmUpThread warmUpThread;

void warmUp()
{
    JobInterpreterLock lock;
    if (!lock.ready())
        return;
    // Declared after the lock, so it goes first and clears errors while the lock is still held.
    const DiscardPendingErrors discard;
    setupScriptPath();
    const PyRef warm = scriptEntryPoint("WarmUp", nullptr);
    PyRef result(warm ? PyObject_CallObject(warm.get(), nullptr) : nullptr);
    const char *text = result && PyUnicode_Check(result.get()) ? PyUnicode_AsUTF8(result.get()) : nullptr;
    REELSIFT_LOG("WarmUpPython", "%s", text && qstrcmp(text, "true") == 0 ? "warm-up done" : "warm-up fail");
}
} // namespace

void WarmUpPython()
{
    // A thread stays joinable after its work has ended, so further calls do nothing until
    // waitForWarmUp() has joined it.
    if (!pythonReady || !Py_IsInitialized() || warmUpThread.thread.joinable())
        return;
    warmUpThread.thread = std::thread(warmUp);
}

void waitForWarmUp()
{
    // The caller must not hold the interpreter's lock here, as the warm-up needs it to finish.
    if (warmUpThread.thread.joinable())
        warmUpThread.thread.join();
}
