// The module path that the worker sets up before every job: the library file
// first, "./" and "./Reeldll" after the interpreter's own entries, each once,
// however many jobs a host runs in one process.

#include "reelsiftlib.h"
#include "worker/pythonhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kLibrary[] = "./libReelsiftlib.so";

std::vector<std::string> modulePath()
{
    std::vector<std::string> entries;
    PyObject *path = PySys_GetObject("path"); // borrowed
    for (Py_ssize_t i = 0; path && PyList_Check(path) && i < PyList_GET_SIZE(path); ++i) {
        const char *text = PyUnicode_AsUTF8(PyList_GET_ITEM(path, i));
        entries.push_back(text ? text : "");
    }
    PyErr_Clear();
    return entries;
}

// One job's path setup, under the lock the worker's job holds.
void setUpAsAJob()
{
    JobInterpreterLock lock;
    const DiscardPendingErrors discard;
    setupScriptPath();
}

// Microseconds that importing a module found nowhere takes.
double failedImportMicroseconds()
{
    JobInterpreterLock lock;
    const auto start = std::chrono::steady_clock::now();
    PyRef module(PyImport_ImportModule("reelsift_module_found_nowhere"));
    const auto end = std::chrono::steady_clock::now();
    EXPECT_FALSE(module);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_ModuleNotFoundError));
    PyErr_Clear();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Runs `statement` as a host's own interpreter code would.
void run(const char *statement)
{
    JobInterpreterLock lock;
    EXPECT_EQ(PyRun_SimpleString(statement), 0) << statement;
}

// One interpreter for the whole process, as a host has it.
class ModulePath : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitLizePython();
        if (!Py_IsInitialized())
            return;
        JobInterpreterLock lock;
        interpreterEntries() = modulePath();
    }
    static void TearDownTestSuite() { FinalizePython(); }
    void SetUp() override { ASSERT_TRUE(Py_IsInitialized()); }

    // The interpreter's own entries, before any job.
    static std::vector<std::string> &interpreterEntries()
    {
        static std::vector<std::string> entries;
        return entries;
    }

    // The path after a job: the library, the interpreter's entries, the two folders.
    static std::vector<std::string> expectedPath()
    {
        std::vector<std::string> expected{kLibrary};
        expected.insert(expected.end(), interpreterEntries().begin(), interpreterEntries().end());
        expected.push_back("./");
        expected.push_back("./Reeldll");
        return expected;
    }
};

} // namespace

TEST_F(ModulePath, StaysFlatOverTwoThousandJobs)
{
    constexpr int kJobs = 2000;
    constexpr int kMeasuredJobs = 100;
    constexpr int kImportsPerJob = 5;
    std::vector<double> early, late;
    for (int job = 0; job < kJobs; ++job) {
        setUpAsAJob();
        {
            JobInterpreterLock lock;
            const std::vector<std::string> path = modulePath();
            ASSERT_EQ(path, expectedPath()) << "after job " << job;
        }
        const bool isEarly = job < kMeasuredJobs;
        if (isEarly || job >= kJobs - kMeasuredJobs) {
            for (int i = 0; i < kImportsPerJob; ++i)
                (isEarly ? early : late).push_back(failedImportMicroseconds());
        }
    }
    const double earlyCost = median(early), lateCost = median(late);
    RecordProperty("failed_import_us_early", std::to_string(earlyCost));
    RecordProperty("failed_import_us_late", std::to_string(lateCost));
    std::printf("failed import: %.1f us over the first %d jobs, %.1f us over the last %d\n", earlyCost,
                kMeasuredJobs, lateCost, kMeasuredJobs);
    EXPECT_LT(lateCost, 3 * earlyCost);

    // The entries still do their work: the script module comes from the library file.
    JobInterpreterLock lock;
    PyRef script(PyImport_ImportModule("Reelsift"));
    ASSERT_TRUE(script) << "the script module did not import";
    PyRef file(PyObject_GetAttrString(script.get(), "__file__"));
    const char *text = file ? PyUnicode_AsUTF8(file.get()) : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).rfind(std::string(kLibrary) + "/", 0), 0u) << text;
}

TEST_F(ModulePath, LibraryGoesBackToTheHeadOnce)
{
    setUpAsAJob();
    // A host's own code puts a folder of its own first.
    run("import sys; sys.path.insert(0, '/host/own')");
    setUpAsAJob();
    setUpAsAJob();

    std::vector<std::string> expected = expectedPath();
    expected.insert(expected.begin() + 1, "/host/own");
    JobInterpreterLock lock;
    EXPECT_EQ(modulePath(), expected);
    run("import sys; sys.path.remove('/host/own')");
}
