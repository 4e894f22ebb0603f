#pragma once

#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

// The test site started by the "site" fixture: its description file, written by
// tests/site/testsite.py. Fails the calling test when the site is not running.
QJsonObject testSite();
QString siteUrl(const QString &path);
QString siteValue(const QString &key);
// The full address of the site path stored under `key`, e.g. "html5".
QString sitePage(const char *key);

// Text of a whole file, or empty when it cannot be read.
QByteArray readWholeFile(const QString &path);

// Makes `path` a file holding exactly `bytes`; fails the calling test when it cannot.
void writeWholeFile(const QString &path, const QByteArray &bytes);

// Makes `folder`/`name` an executable stand-in for a JavaScript runtime: each
// run appends a line "NAME ARGUMENTS..." to `folder`/calls and prints
// `versionText`, as the runtime prints its version. Returns its path.
QString writeRuntimeStandIn(const QString &folder, const QString &name, const QByteArray &versionText);
// The lines the stand-ins in `folder` appended so far.
QStringList runtimeCalls(const QString &folder);
// The keys of the JavaScript runtimes that the engine packed into the
// library beside the test can run, sorted, as the engine itself registers
// them; none for an engine older than its JavaScript runtimes.
QStringList packedEngineJsRuntimes();

// A program run to its end by runProgram().
struct ProgramRun {
    bool finished = false; // false: it was killed after the time limit
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;
    QString errors;
};

// Runs `program` with `arguments` and `environment`, in `workingFolder` when
// one is given, and kills it after `timeoutMs`.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                      const QString &workingFolder = QString(), int timeoutMs = 120000);

// The lines of the first log file ("*.log") in `folder`, or none.
QStringList logFileLines(const QString &folder);

// Runs the event loop until the kit's `job` says finished(), or two minutes
// have passed; true when it finished.
template<typename Job>
bool waitForFinished(Job *job)
{
    constexpr int kJobTimeoutMs = 120000;
    QEventLoop loop;
    QObject::connect(job, &Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    bool done = false;
    QObject::connect(job, &Job::finished, [&done] { done = true; });
    loop.exec();
    return done;
}
