/*
 * Carries a signal from its handler into Qt's event loop through a pipe. The handler writes one
 * byte, the notifier wakes readPipe(), and that emits stopRequested() once.
 */
#include "stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// At file scope because a signal handler gets no object to work on.
int pipeEnds[2] = {-1, -1};
const int kSignals[] = {SIGINT, SIGTERM};

void onSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    // The next one takes the default action, so a stuck stop can be overridden.
    signal(number, SIG_DFL);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        sigaction(number, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    // On failure there is no notifier and the signals keep their current handling. Non-blocking
    // ends keep the handler from hanging on a full pipe and let readPipe() stop at an empty one.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    setHandler(&onSignal);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    // The handlers go first, so that none writes to a closed descriptor.
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void StopSignals::readPipe()
{
    char bytes[16];
    // Emptied completely, or the notifier would fire again.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    if (m_requested)
        return;
    m_requested = true;
    Q_EMIT stopRequested();
}
