// The window in a process of its own, for the tests that kill it: finds the
// address, downloads its video into FOLDER as NAME, prints "downloading" once
// the file has grown past 256 KiB, and goes on until it is killed (or gives
// up after two minutes).

#include "downloaditem.h"
#include "downloadlist.h"
#include "enginesession.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "mainwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The test's own names: the probe keeps its settings and downloads
    // where the test reads them.
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui-test"));
    if (argc != 4 || !enterLibraryFolder().isEmpty())
        return 2;
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    GuiSettings settings = loadSettings();
    settings.destination = folder;
    // The session sends what is written to standard output to the log: the
    // probe's line goes to a descriptor of its own.
    const int out = ::dup(STDOUT_FILENO);
    const EngineSession session(settings.logFolder, ::dup(STDERR_FILENO));
    MainWindow window(session, settings);
    window.show();
    QObject::connect(&window, &MainWindow::findFinished, &window, [&window, name, out] {
        window.findChild<QLineEdit *>(QStringLiteral("fileName"))->setText(name);
        window.findChild<QPushButton *>(QStringLiteral("download"))->click();
        DownloadItem *item = window.downloads()->items().value(0);
        if (!item)
            return QCoreApplication::exit(3);
        QObject::connect(item, &DownloadItem::changed, item, [item, out] {
            static bool told = false;
            if (!told && item->bytes() > 256 * 1024) {
                told = true;
                const char line[] = "downloading\n";
                return void(::write(out, line, sizeof(line) - 1));
            }
        });
    });
    QTimer::singleShot(0, &window, [&window, url] { window.find(url); });
    QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(1); });
    return QApplication::exec();
}
