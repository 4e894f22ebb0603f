/*
 * Carries download figures from the script to other threads: the script calls a function bound to
 * a capsule around the store's pointer, and each call replaces the whole record under the store's
 * lock.
 */
#include "progressdetail.h"

namespace {

const char kCapsuleName[] = "reelsift.progress_detail";

PyObject *reportDetail(PyObject *self, PyObject *args)
{
    auto *store = static_cast<ProgressDetailStore *>(PyCapsule_GetPointer(self, kCapsuleName));
    long long done = 0, total = -1, secondsLeft = -1;
    double speed = 0;
    int stream = 0;
    // The format must match the variables' types in order. On failure the exception is already
    // pending, as a null return requires.
    if (!store || !PyArg_ParseTuple(args, "LLdLi", &done, &total, &speed, &secondsLeft, &stream))
        return nullptr;
    DownloadProgressDetail detail;
    detail.doneBytes = done;
    detail.totalBytes = total;
    detail.bytesPerSecond = speed;
    detail.secondsLeft = secondsLeft;
    detail.stream = stream;
    store->set(detail);
    Py_RETURN_NONE;
}

PyMethodDef kReportDetail = {"report_progress_detail", reportDetail, METH_VARARGS, nullptr};

} // namespace

void ProgressDetailStore::set(const DownloadProgressDetail &detail)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_detail = detail;
}

DownloadProgressDetail ProgressDetailStore::get() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_detail;
}

PyRef progressDetailReporter(ProgressDetailStore *store)
{
    PyRef capsule(PyCapsule_New(store, kCapsuleName, nullptr));
    // The function object keeps its own reference to the capsule but only a pointer to
    // kReportDetail, which therefore has to be static.
    return capsule ? PyRef(PyCFunction_New(&kReportDetail, capsule.get())) : PyRef();
}
