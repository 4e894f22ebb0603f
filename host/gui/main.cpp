// reelsift-gui: a desktop host of libReelsiftlib.so.

#include "enginesession.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "mainwindow.h"
#include "theme.h"

#include <QApplication>
#include <QMessageBox>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui"));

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
    return QApplication::exec();
}
