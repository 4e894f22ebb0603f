#include "joboutcome.h"

#include "enginereason.h"
#include "pythonhost.h"

#include <iterator>

namespace {

struct KindName {
    const char *name;
    JobError error;
    const char *fallback; // the reason when the message holds none
};

const KindName kKinds[] = {
    {"none", JobError::None, ""},
    {"stopped", JobError::Stopped, "the job was stopped"},
    {"network", JobError::Network, "the network failed"},
    {"http", JobError::HttpStatus, "the server answered with an error"},
    {"login", JobError::LoginRequired, "the page needs a login; cookies may help"},
    {"unavailable", JobError::Unavailable, "the video is not available"},
    {"unsupported", JobError::Unsupported, "no video found on the page"},
    {"refused", JobError::Refused, "the file was left alone"},
    {"disk", JobError::Disk, "the file could not be written"},
    {"ffmpeg", JobError::Ffmpeg, "ffmpeg failed"},
    {"engine", JobError::Engine, "the engine failed"},
};

// One line without control characters: a reason goes into a host's window
// or terminal as it is.
QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            line += QLatin1Char(' ');
        else
            line += c;
    }
    return line.simplified().left(500);
}

} // namespace

JobOutcome scriptOutcome(const QString &kind, qint32 httpStatus, const QString &message)
{
    JobOutcome outcome;
    const KindName *known = &kKinds[std::size(kKinds) - 1];
    for (const KindName &entry : kKinds) {
        if (kind == QLatin1String(entry.name))
            known = &entry;
    }
    outcome.error = known->error;
    if (outcome.error == JobError::None)
        return outcome;
    outcome.httpStatus = httpStatus;
    outcome.reason = oneLine(engineReason(message));
    if (outcome.reason.isEmpty())
        outcome.reason = QString::fromLatin1(known->fallback);
    return outcome;
}

JobOutcome takeScriptOutcome()
{
    const KeepPendingError keep;
    const PyRef take = loadedScriptEntryPoint("TakeJobOutcome");
    PyRef result(take ? PyObject_CallObject(take.get(), nullptr) : nullptr);
    const char *kind = nullptr;
    int status = 0;
    const char *message = nullptr;
    if (!result || !PyArg_ParseTuple(result.get(), "sis", &kind, &status, &message))
        return {};
    return scriptOutcome(QString::fromUtf8(kind), status, QString::fromUtf8(message));
}
