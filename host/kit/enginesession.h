#pragma once

#include <QString>

#include <memory>

class EngineOutput;
struct JobSettings;

class QObject;
class Reelsiftlib;

// The embedded interpreter's lifetime: started on construction, shut down on
// destruction, both on the host's main thread. Every worker is made through
// it so that all of them write to the same log folder.
//
// With a `messageDescriptor` (a descriptor of its own that holds the
// program's messages, see EngineOutput) whatever else writes to descriptors
// 1 and 2 (a child process, a library's warning) goes to the log too, for as
// long as the session lives; with -1 it goes where the program's does. The
// library itself writes nothing there.
class EngineSession
{
public:
    // `logFolder` is a folder text ending in "/"; a null one selects the
    // library's default, "log/" beside the executable.
    explicit EngineSession(const QString &logFolder, int messageDescriptor = -1);
    ~EngineSession();
    EngineSession(const EngineSession &) = delete;
    EngineSession &operator=(const EngineSession &) = delete;

    // A new worker owned by `parent`, or null when the interpreter did not start.
    Reelsiftlib *createWorker(QObject *parent) const;
    // The same with `settings` handed to it; null, with `failure` saying why
    // for the user, when the interpreter did not start or the library
    // refused a setting.
    Reelsiftlib *createWorker(QObject *parent, const JobSettings &settings, QString *failure) const;

    QString logFolder() const { return m_logFolder; }
    // The file the library's log writes to (see libraryLogFile).
    QString logFile() const;
    // A failure message with the job's `reason` (see JobOutcome), when there
    // is one, that points to the log for the details.
    QString withLogFile(const QString &message, const QString &reason = QString()) const;

private:
    QString m_logFolder;
    // Made before the interpreter starts and ended after it has stopped.
    std::unique_ptr<EngineOutput> m_output;
};
