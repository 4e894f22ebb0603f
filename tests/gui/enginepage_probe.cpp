// The engine page with the kit's own calls, as the program shows it: clicks
// "Check for update", waits for the outcome and prints it, then the state of
// the page and the milliseconds it took, one a line. Run from a copy in a
// folder of its own, it finds none of the program's helpers beside it.

#include "enginepage.h"
#include "libraryhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

namespace {

constexpr int kTimeLimitMs = 60000;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    EnginePage page(libraryFile());
    page.show();
    QElapsedTimer clock;
    QObject::connect(&page, &EnginePage::finished, &app, &QCoreApplication::quit);
    QTimer::singleShot(0, &page, [&page, &clock] {
        clock.start();
        page.findChild<QPushButton *>(QStringLiteral("checkEngine"))->click();
    });
    QTimer::singleShot(kTimeLimitMs, &app, [] { QCoreApplication::exit(1); });
    const int code = QApplication::exec();
    QTextStream out(stdout);
    out << page.findChild<QLabel *>(QStringLiteral("outcome"))->text() << '\n'
        << "busy " << page.findChild<QProgressBar *>(QStringLiteral("busy"))->isVisible() << " update "
        << page.findChild<QPushButton *>(QStringLiteral("updateEngine"))->isVisible() << " check "
        << page.findChild<QPushButton *>(QStringLiteral("checkEngine"))->isEnabled() << '\n'
        << clock.elapsed() << '\n';
    return code;
}
