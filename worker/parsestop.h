#pragma once

#include <QtGlobal>
#include <atomic>

// As the interpreter's header declares it.
typedef struct _object PyObject;

// The way in from other threads to the page parse that a parser job runs in
// the script. For the time of the job's script call, the job's thread keeps
// the script's stop handle of that call here; a stop request made meanwhile
// takes the interpreter's lock for a moment and hands the stop to the handle.
//
// The job publishes the handle before it reads the stop flag, and a request
// sets the flag before it looks for the handle, so a stop made before or
// during the call always reaches the parse, and one made after it reaches no
// other job's parse.
class ParseStop
{
public:
    explicit ParseStop(const std::atomic<qint32> &stopFlag)
        : m_stopFlag(stopFlag)
    {
    }
    ParseStop(const ParseStop &) = delete;
    ParseStop &operator=(const ParseStop &) = delete;

    // On the job's thread with the interpreter's lock held. attach() keeps a
    // borrowed handle, which must stay alive until detach(), and forwards a
    // stop that was requested already.
    void attach(PyObject *handle);
    void detach();

    // Any thread, once the stop flag is set.
    void notify();

private:
    const std::atomic<qint32> &m_stopFlag;
    std::atomic<PyObject *> m_handle{nullptr};
};
