// A host on the kit for the checks of the log file it names. It runs the steps
// given on its command line in order, in the current directory:
//   zone=TZ   take local dates in the time zone TZ from now on
//   session   start the kit's session, with what the engine prints sent to the log
//   job=URL   run a parser job on a new worker, its identifier counting from 1
//   show      note the log file the session names and a failure message
//             with the last job's reason
// The first argument is the log folder. What was noted is printed once the
// session has ended and the program's descriptors are its own again.

#include "enginesession.h"

#include "reelsiftjob.h"
#include "reelsiftlib.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

// Runs one parser job; returns the reason of its failure.
QString runJob(const EngineSession &session, int identify, const QString &url)
{
    std::unique_ptr<Reelsiftlib> worker(session.createWorker(nullptr));
    if (!worker)
        return {};
    worker->SetIdentify(identify);
    worker->SetUrl(url);
    worker->start();
    worker->wait();
    return LastJobOutcome(worker.get()).reason;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    const QString logFolder = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<EngineSession> session;
    QStringList noted;
    QString lastReason;
    int jobs = 0;
    for (int i = 2; i < argc; ++i) {
        const QByteArray step(argv[i]);
        const QByteArray value = step.mid(step.indexOf('=') + 1);
        if (step.startsWith("zone=")) {
            setenv("TZ", value.constData(), 1);
            tzset();
        } else if (step == "session") {
            session = std::make_unique<EngineSession>(logFolder, ::dup(STDOUT_FILENO));
        } else if (step.startsWith("job=") && session) {
            lastReason = runJob(*session, ++jobs, QString::fromUtf8(value));
        } else if (step == "show" && session) {
            noted << QStringLiteral("file=") + session->logFile()
                  << QStringLiteral("message=") + session->withLogFile(QStringLiteral("it failed"), lastReason);
        } else {
            std::fprintf(stderr, "bad step: %s\n", argv[i]);
            return 64;
        }
    }
    session.reset();
    for (const QString &line : noted)
        std::printf("%s\n", line.toUtf8().constData());
    return 0;
}
