#include "jsruntime.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The engine's keys of the runtimes it can run, in its own order.
const char *const kRuntimeKeys[] = {"deno", "node", "bun", "quickjs"};

// The file names the runtimes' programs are installed under.
struct ProgramName {
    const char *program;
    const char *key;
};
const ProgramName kProgramNames[] = {
    {"node", "node"}, {"nodejs", "node"}, {"deno", "deno"}, {"bun", "bun"}, {"quickjs", "quickjs"}, {"qjs", "quickjs"},
};

QString knownKeys()
{
    return QStringLiteral("deno, node, bun or quickjs");
}

bool isRuntimeKey(const QString &word)
{
    for (const char *key : kRuntimeKeys) {
        if (word == QLatin1String(key))
            return true;
    }
    return false;
}

QString keyOfProgram(const QString &fileName)
{
    for (const ProgramName &name : kProgramNames) {
        if (fileName == QLatin1String(name.program))
            return QLatin1String(name.key);
    }
    return {};
}

JsRuntime refused(QString *error, const QString &why)
{
    *error = why;
    return {};
}

} // namespace

JsRuntime readJsRuntime(const QString &text, const QDir &base, QString *error)
{
    error->clear();
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString head = colon > 0 ? text.left(colon) : QString();
    const bool named = !head.isEmpty() && !head.contains(QLatin1Char('/'));
    const QString program = named ? text.mid(colon + 1) : text;
    if (program.isEmpty())
        return refused(error, QStringLiteral("needs a program"));

    if (named && !isRuntimeKey(head.toLower()))
        return refused(error, QStringLiteral("names '%1', not one of %2").arg(head, knownKeys()));
    const QFileInfo file(QDir::cleanPath(base.absoluteFilePath(program)));
    if (!file.isFile() || !file.isExecutable())
        return refused(error, QStringLiteral("is not an executable file: %1").arg(file.filePath()));
    const QString key = named ? head.toLower() : keyOfProgram(file.fileName());
    if (key.isEmpty()) {
        return refused(error, QStringLiteral("cannot be told from the program's name '%1'; name it as RUNTIME:PATH, "
                                             "RUNTIME one of %2")
                                  .arg(file.fileName(), knownKeys()));
    }
    return {key, file.filePath()};
}

QString jsRuntimeText(const JsRuntime &runtime)
{
    return runtime.key + QLatin1Char(':') + runtime.path;
}
