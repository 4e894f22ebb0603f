// Window benchmark: the desktop program's window finds a page and shows its
// videos; prints what the window's own part costs, for bench/window.
//
//   windowbench URL THUMBS_DIR
//
// All moments are CLOCK_MONOTONIC, counted from the parser's answer: the
// queued call that emits the ParserJob's finished() on the window's thread.
//   shown_ms        until the video list holds every video (the find ended)
//   painted_ms      until the list's first paint after that
//   thumbnails_ms   until the last thumbnail the loader reads is on its item
//   longest_gap_ms  longest time between two ticks of a 10 ms timer on the
//                   window's thread, from the answer to the last thumbnail
// and items, thumbnails (items with a picture), the heights of the first and
// last rows at the end (first_row_px, last_row_px: a row lower than the
// thumbnails' 96 pixels cuts them), parse_ms (find() to the answer), ok=1
// when the find gave videos.

#include "enginesession.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "mainwindow.h"
#include "parserjob.h"
#include "thumbnailloader.h"

#include <QApplication>
#include <QEvent>
#include <QFutureWatcherBase>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

double nowSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Figures {
    double findCalled = 0;
    double answer = 0;
    double shown = 0;
    double painted = 0;
    double lastThumbnail = 0;
    double lastTick = 0;
    double longestGap = 0;
    int items = 0;
    bool ok = false;
};

// Stamps the parser's answer (the one queued call the ParserJob receives,
// which emits finished()) and the list's first paint after the find.
class Stamps : public QObject
{
public:
    Stamps(Figures &figures, QTimer &ticks)
        : m_figures(figures)
        , m_ticks(ticks)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && qobject_cast<ParserJob *>(watched) && m_figures.answer == 0) {
            m_figures.answer = m_figures.lastTick = nowSeconds();
            m_ticks.start();
        } else if (event->type() == QEvent::Paint && m_figures.shown > 0 && m_figures.painted == 0) {
            m_figures.painted = nowSeconds();
        }
        return false;
    }

private:
    Figures &m_figures;
    QTimer &m_ticks;
};

double millis(double from, double to)
{
    return to > 0 ? (to - from) * 1000.0 : -1.0;
}

void print(int out, const Figures &f, int thumbnails, int firstHeight, int lastHeight)
{
    char text[640];
    const int length = std::snprintf(text, sizeof text,
                                     "ok=%d\nitems=%d\nthumbnails=%d\nparse_ms=%.1f\nshown_ms=%.1f\npainted_ms=%.1f\n"
                                     "thumbnails_ms=%.1f\nlongest_gap_ms=%.1f\nfirst_row_px=%d\nlast_row_px=%d\n",
                                     f.ok ? 1 : 0, f.items, thumbnails, millis(f.findCalled, f.answer),
                                     millis(f.answer, f.shown), millis(f.answer, f.painted),
                                     millis(f.answer, f.lastThumbnail), f.longestGap * 1000.0, firstHeight, lastHeight);
    if (length > 0)
        (void)::write(out, text, size_t(std::min<int>(length, sizeof text - 1)));
}

int countPictures(const QListWidget *list)
{
    int count = 0;
    for (int row = 0; row < list->count(); ++row)
        count += list->item(row)->icon().isNull() ? 0 : 1;
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui-bench"));
    if (argc != 3 || !enterLibraryFolder().isEmpty()) {
        std::fprintf(stderr, "usage: windowbench URL THUMBS_DIR (run beside libReelsiftlib.so)\n");
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    GuiSettings settings = loadSettings();
    settings.thumbnailsFolder = QString::fromLocal8Bit(argv[2]);
    // The session sends standard output to the log: the figures go to a
    // descriptor of their own.
    const int out = ::dup(STDOUT_FILENO);
    const EngineSession session(settings.logFolder, ::dup(STDERR_FILENO));
    MainWindow window(session, settings);
    window.resize(900, 700);
    window.show();
    auto *list = window.findChild<QListWidget *>(QStringLiteral("videos"));
    if (!list)
        return 3;

    Figures figures;
    QTimer ticks;
    ticks.setInterval(10);
    ticks.setTimerType(Qt::PreciseTimer);
    Stamps stamps(figures, ticks);
    list->viewport()->installEventFilter(&stamps);

    ThumbnailLoader *loader = nullptr;
    const auto finish = [&] {
        ticks.stop();
        const int rows = list->count();
        const auto height = [list](int row) { return row >= 0 ? list->visualItemRect(list->item(row)).height() : 0; };
        print(out, figures, countPictures(list), height(rows > 0 ? 0 : -1), height(rows - 1));
        QCoreApplication::exit(figures.ok ? 0 : 1);
    };
    // The loader has read all it will once no read is under way: each read
    // is a future watcher of its own, gone once its picture is handed over.
    const auto loaderDone = [&] {
        return !loader || loader->findChildren<QFutureWatcherBase *>().isEmpty();
    };
    QObject::connect(&ticks, &QTimer::timeout, &app, [&] {
        const double now = nowSeconds();
        figures.longestGap = std::max(figures.longestGap, now - figures.lastTick);
        figures.lastTick = now;
        if (figures.shown > 0 && figures.painted > 0 && loaderDone())
            finish();
    });
    QObject::connect(&window, &MainWindow::findFinished, &app, [&] {
        figures.shown = nowSeconds();
        figures.items = list->count();
        figures.ok = figures.items > 0;
        if (!figures.ok)
            return finish();
        loader = window.findChild<ThumbnailLoader *>();
        if (loader)
            QObject::connect(loader, &ThumbnailLoader::loaded, &app, [&] { figures.lastThumbnail = nowSeconds(); });
    });
    QTimer::singleShot(0, &window, [&] {
        figures.findCalled = nowSeconds();
        window.find(url);
        if (auto *job = window.findChild<ParserJob *>())
            job->installEventFilter(&stamps);
    });
    QTimer::singleShot(300000, &app, [] { QCoreApplication::exit(4); });
    return QApplication::exec();
}
