#include "findfailure.h"

#include "enginesession.h"
#include "loginhint.h"
#include "parserjob.h"

#include <QCoreApplication>

QString findFailureMessage(const EngineSession &session, const ParserJob &job, const QString &address)
{
    if (job.timedOut())
        return session.withLogFile(job.timeoutMessage());
    // The hint goes first: the status bar cuts a long message at its end.
    return loginHintSentence(job.outcome())
        + session.withLogFile(QCoreApplication::translate("MainWindow", "No video found at %1").arg(address),
                              job.failureReason());
}
