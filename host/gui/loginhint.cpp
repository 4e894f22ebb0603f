/*
 * Turns a refusal by HTTP status into a hint about cookies, as a clause or a sentence.
 */
#include "loginhint.h"

#include <QCoreApplication>

QString loginHint(const JobOutcome &outcome)
{
    if (outcome.httpStatus != 401 && outcome.httpStatus != 403)
        return {};
    return QCoreApplication::translate(
        "loginHint", "the site may need a login: give its cookies (a cookies file or a browser's) in Settings");
}

QString loginHintSentence(const JobOutcome &outcome)
{
    const QString hint = loginHint(outcome);
    // The closing space lets a message follow directly.
    return hint.isEmpty() ? hint : hint.left(1).toUpper() + hint.mid(1) + QStringLiteral(". ");
}
