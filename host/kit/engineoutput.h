#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// What the interpreter, the engine and their child processes write to file
// descriptors 1 and 2 (tracebacks, "ERROR: ..." lines, the script's own
// lines) is the engine's business, not the user's: while an EngineOutput
// lives, both descriptors lead into a pipe that a thread of its own reads.
// Every line goes to the file the library's log writes to (libraryLogFile
// for `logFolder`, the folder the workers are made with), addresses
// redacted; the engine's last error is kept so that the program can say in
// one line why a job failed.
//
// The program's own messages must have been moved off descriptors 1 and 2
// before, onto `messageDescriptor`.
class EngineOutput
{
public:
    EngineOutput(const QString &logFolder, int messageDescriptor);
    // Puts `messageDescriptor` back on descriptors 1 and 2, reads
    // what is still in the pipe and ends the thread; a child process that
    // still holds the pipe does not keep it waiting.
    ~EngineOutput();
    EngineOutput(const EngineOutput &) = delete;
    EngineOutput &operator=(const EngineOutput &) = delete;

    // False when the pipe could not be made; descriptors 1 and 2 then both
    // lead to `messageDescriptor`.
    bool capturing() const { return m_readEnd >= 0; }

    // Forgets the errors seen so far: a new job begins.
    void clearError();
    // The engine's last error message since clearError(), lines after the
    // first included ("ERROR: " and all); else the last exception line of a
    // traceback; else empty. What is in the pipe when called is read first.
    QString lastError();

private:
    void read();
    // Reads what the pipe holds now and takes its whole lines. True once
    // every writer has closed the pipe.
    bool drain();
    void takeLine(const std::string &bytes);
    void writeToLog(const QString &line);

    QString m_logFolder;
    int m_messageDescriptor = -1;
    int m_readEnd = -1;
    // The log file open for the lines, and its name; used under m_readLock.
    int m_logDescriptor = -1;
    QString m_openLogFile;
    std::atomic<bool> m_stopping{false};
    std::thread m_reader;

    // Held from reading bytes until their lines are taken, so that a caller
    // of lastError() waits for lines already out of the pipe.
    std::mutex m_readLock;
    std::string m_pending;

    mutable std::mutex m_lock;
    QString m_error;
    QString m_exception;
    bool m_inError = false;
};
