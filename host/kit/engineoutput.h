#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// What else than the library writes to file descriptors 1 and 2 (a child
// process, a library's warning) is not the user's business: while an
// EngineOutput lives, both descriptors lead into a pipe that a thread of its
// own reads. Every line goes to the file the library's log writes to
// (libraryLogFile for `logFolder`, the folder the workers are made with),
// addresses redacted. The library writes its own lines there itself.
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

    // Held from reading bytes until their lines are taken.
    std::mutex m_readLock;
    std::string m_pending;
};
