// reelsift-gui: a desktop host of libReelsiftlib.so.

#include "enginesession.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "mainwindow.h"
#include "oneprogram.h"
#include "programsetup.h"
#include "stopsignals.h"
#include "theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#include <unistd.h>

// The order of the steps matters: the options are read first, then a second start hands its
// address over and leaves before settings, engine or window are touched. The exit code is 0 after
// a handover, 1 when the running program does not answer or the library folder cannot be entered.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui"));
    QApplication::setDesktopFileName(QStringLiteral("reelsift-gui"));
    setProgramIcon();
    installTranslations(QLocale::system());

    QCommandLineParser arguments;
    arguments.setApplicationDescription(QApplication::translate("main", "Finds the videos of a web page and downloads them."));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("address"), QApplication::translate("main", "A page to find at start"),
                                    QStringLiteral("[address]"));
    // Ends the program itself after the help text or an unknown option, so neither reaches the
    // running window.
    arguments.process(app);
    // Without an argument value(0) gives an empty string; further arguments are ignored.
    const QString address = arguments.positionalArguments().value(0);

    OneProgram one(OneProgram::defaultFolder());
    switch (one.start(address)) {
    case OneProgram::Start::First:
        break;
    case OneProgram::Start::HandedOver:
        std::fprintf(stderr, "%s\n", qUtf8Printable(QApplication::translate("main", "Reelsift is running already: its window took over")));
        return 0;
    case OneProgram::Start::Unreachable:
        std::fprintf(stderr, "%s\n", qUtf8Printable(QApplication::translate("main", "Reelsift is running already but does not answer")));
        return 1;
    }

    const GuiSettings settings = loadSettings();
    applyTheme(settings.theme);
    if (const QString error = enterLibraryFolder(); !error.isEmpty()) {
        // The error names a folder, which is no markup.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Reelsift"), error);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    // What the engine prints goes to the log; the program's own messages
    // keep a descriptor of their own.
    const EngineSession session(settings.logFolder, ::dup(STDERR_FILENO));
    MainWindow window(session, settings);
    window.show();
    QObject::connect(&one, &OneProgram::asked, &window, &MainWindow::comeForward);
    if (!address.isEmpty())
        window.find(address);
    // SIGINT and SIGTERM close the window as a yes to its question does.
    const StopSignals stopSignals;
    // Connected to quitNow rather than close, which could stop at a question.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, &MainWindow::quitNow);
    return QApplication::exec();
}
