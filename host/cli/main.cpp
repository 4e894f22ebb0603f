// reelsift: a console host of libReelsiftlib.so.

#include "commandline.h"
#include "console.h"
#include "enginecommand.h"
#include "enginesession.h"
#include "exitcodes.h"
#include "getcommand.h"
#include "hostpaths.h"
#include "infocommand.h"
#include "libraryhome.h"
#include "stopsignals.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Runs one command to its end in the event loop and returns the code that its done() signal hands
// to exit().
template<typename CommandType>
int run(const Options &options, const EngineSession &session)
{
    // After the interpreter's start, which installs handlers of its own.
    StopSignals stopSignals;
    CommandType command(options, session, stopSignals);
    // Queued, so that exit() is called from inside the loop; called before exec() it would have no
    // effect. The timer below puts off start() for the same reason.
    QObject::connect(&command, &CommandType::done, qApp, &QCoreApplication::exit, Qt::QueuedConnection);
    QTimer::singleShot(0, &command, &CommandType::start);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reelsift"));

    const CommandLine line = parseCommandLine(QCoreApplication::arguments());
    // Help is looked at before the error, so it is shown even when the line has one.
    if (line.options.help) {
        Console::out(usageText());
        return ExitSuccess;
    }
    if (!line.error.isEmpty()) {
        Console::fail(QStringLiteral("%1 (see reelsift --help)").arg(line.error));
        return ExitUsage;
    }

    // These commands return before a session is made, so they run without the embedded
    // interpreter.
    if (line.options.version)
        return printVersion(libraryFile());
    if (line.options.command == Command::Engine)
        return printEngine(libraryFile());
    if (line.options.command == Command::EngineInstall)
        return installEngine(libraryFile(), line.options.engineSource);
    if (line.options.command == Command::EngineUpdate)
        return updateEngine(libraryFile(), line.options.engineCheckOnly);

    // A copy, because the parsed line is const. The paths are made absolute before
    // enterLibraryFolder(), while relative ones still refer to the folder the user started in.
    Options options = line.options;
    makePathsAbsolute(options);
    if (const QString error = enterLibraryFolder(); !error.isEmpty()) {
        Console::fail(error);
        return ExitFailed;
    }
    Console::reserveStandardOutput();

    // The session outlives the command inside run(), so the command is destroyed before the
    // interpreter shuts down.
    const EngineSession session(options.logFolder, Console::messageDescriptor());
    if (options.command == Command::Info)
        return run<InfoCommand>(options, session);
    return run<GetCommand>(options, session);
}
