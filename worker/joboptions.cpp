#include "joboptions.h"

#include "jsruntime.h"

#include <QDir>

namespace {

// "js-runtime": the JavaScript runtime the engine may run, see readJsRuntime.
bool readJsRuntimeOption(const QString &value, QJsonObject *engineOptions)
{
    QString error;
    const JsRuntime runtime = readJsRuntime(value, QDir::current(), &error);
    if (!error.isEmpty())
        return false;
    const QJsonObject config{{QStringLiteral("path"), runtime.path}};
    *engineOptions = {{QStringLiteral("js_runtimes"), QJsonObject{{runtime.key, config}}}};
    return true;
}

// An option a host may set: its name and how its value becomes engine
// options; false refuses the value. A job writes its engine options to the
// log as they are, so an option that carries a secret needs a shown form
// there first.
struct KnownOption {
    const char *name;
    bool (*read)(const QString &value, QJsonObject *engineOptions);
};

const KnownOption kKnownOptions[] = {
    {"js-runtime", &readJsRuntimeOption},
};

const KnownOption *knownOption(const QString &name)
{
    for (const KnownOption &option : kKnownOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

} // namespace

bool JobOptions::set(const QString &name, const QString &value)
{
    const KnownOption *option = knownOption(name);
    if (!option)
        return false;
    if (value.isEmpty()) {
        m_engineOptions.remove(name);
        return true;
    }
    QJsonObject engineOptions;
    if (!option->read(value, &engineOptions))
        return false;
    m_engineOptions.insert(name, engineOptions);
    return true;
}

QJsonObject JobOptions::engineOptions() const
{
    QJsonObject merged;
    for (const QJsonObject &options : m_engineOptions) {
        for (auto it = options.begin(); it != options.end(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}
