#pragma once

#include <QString>

#include <memory>

class EngineOutput;

class QObject;
class Reelsiftlib;

// The embedded interpreter's lifetime: started on construction, shut down on
// destruction, both on the main thread. Every worker is made through it so
// that all of them write to the same log folder. What the engine prints goes
// to that log too, for as long as the session lives.
class EngineSession
{
public:
    // Console::reserveStandardOutput() must have been called before.
    explicit EngineSession(const QString &logFolder);
    ~EngineSession();
    EngineSession(const EngineSession &) = delete;
    EngineSession &operator=(const EngineSession &) = delete;

    // A new worker owned by `parent`, or null when the interpreter did not start.
    Reelsiftlib *createWorker(QObject *parent) const;

    // Today's log file, spelled as the library composes it.
    QString logFile() const;
    // A failure message with the engine's reason for the last job's failure,
    // when it gave one, that points to the log for the details.
    QString withLogFile(const QString &message) const;

private:
    QString m_logFolder;
    // Made before the interpreter starts and ended after it has stopped.
    std::unique_ptr<EngineOutput> m_output;
};
