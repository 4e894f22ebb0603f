#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a stop request on the main thread: the
// command line stops its job, the window quits as closing it does. The
// handler only writes to a pipe; a second signal ends the program at once.
// One at a time in a process.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    bool requested() const { return m_requested; }

Q_SIGNALS:
    void stopRequested();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};
