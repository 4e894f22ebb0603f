/*
 * Prepares a host's settings and hands them to a worker one SetJobOption call at a time, ending at
 * the first refusal with a text for the user.
 */
#include "jobsettings.h"

#include "jsruntime.h"
#include "reelsiftjob.h"

#include <QDir>

QString jsRuntimeSetting(const QString &text, const QString &baseFolder, QString *error)
{
    const JsRuntime runtime = readJsRuntime(text.trimmed(), QDir(baseFolder), error);
    // `error` must not be null: its text decides whether there is a result.
    return error->isEmpty() ? jsRuntimeText(runtime) : QString();
}

namespace {

// A header's value may be a credential: only its name is told.
QString shownValue(const JobOption &option)
{
    if (option.name != QLatin1String("header"))
        return option.value;
    // "Cookie: abc" is shown as "Cookie: ***"; a value with no name before a colon is not repeated
    // at all.
    const int colon = option.value.indexOf(QLatin1Char(':'));
    return colon > 0 ? option.value.left(colon) + QStringLiteral(": ***") : QStringLiteral("without \"Name: value\"");
}

} // namespace

QString applyJobSettings(Reelsiftlib *worker, const JobSettings &settings)
{
    if (!SetJobOption(worker, QStringLiteral("js-runtime"), settings.jsRuntime))
        return QStringLiteral("the library refused the JavaScript runtime %1").arg(settings.jsRuntime);
    // Options taken before a refused one are not undone here, so after an error the worker may
    // hold part of the settings.
    for (const JobOption &option : settings.options) {
        if (SetJobOption(worker, option.name, option.value))
            continue;
        return QStringLiteral("the library refused the %1 option %2").arg(option.name, shownValue(option));
    }
    return {};
}
