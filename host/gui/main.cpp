// reelsift-gui: a desktop host of libReelsiftlib.so.

#include "enginesession.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "mainwindow.h"
#include "programsetup.h"
#include "stopsignals.h"
#include "theme.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui"));
    QApplication::setDesktopFileName(QStringLiteral("reelsift-gui"));
    setProgramIcon();
    installTranslations(QLocale::system());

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
    // SIGINT and SIGTERM close the window as a yes to its question does.
    const StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, &MainWindow::quitNow);
    return QApplication::exec();
}
