#include "jobsettings.h"

#include "jsruntime.h"
#include "reelsiftjob.h"

#include <QDir>

QString jsRuntimeSetting(const QString &text, const QString &baseFolder, QString *error)
{
    const JsRuntime runtime = readJsRuntime(text.trimmed(), QDir(baseFolder), error);
    return error->isEmpty() ? jsRuntimeText(runtime) : QString();
}

QString applyJobSettings(Reelsiftlib *worker, const JobSettings &settings)
{
    if (!SetJobOption(worker, QStringLiteral("js-runtime"), settings.jsRuntime))
        return QStringLiteral("the library refused the JavaScript runtime %1").arg(settings.jsRuntime);
    return {};
}
