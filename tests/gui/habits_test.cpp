// The desktop program's habits in real (offscreen) windows and processes:
// it ends on SIGINT and SIGTERM as closing does, has its menus, shortcuts,
// icon and translations, lays out right to left, and tells the desktop of
// downloads that end out of sight.

#include "abouttext.h"
#include "downloaditem.h"
#include "downloadlist.h"
#include "downloadnotice.h"
#include "enginesession.h"
#include "engineversion.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "libraryrules.h"
#include "mainwindow.h"
#include "openfolder.h"
#include "programsetup.h"
#include "stopsignals.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Both limits are ceilings, not pauses: the waits below return as soon as the find or download
// ends, so a quick run costs little time.
constexpr int kFindTimeoutMs = 120000;
constexpr int kDownloadTimeoutMs = 180000;

// Read once, on the first call, and kept for the whole run. A file that can't be opened gives no
// bytes, hence a null document and an empty object, which initTestCase() turns into a failure.
QJsonObject site()
{
    static const QJsonObject description = [] {
        QFile file(qEnvironmentVariable("REELSIFT_TEST_SITE") + QStringLiteral("/site.json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return description;
}

// An unknown key adds an empty string, so a mistyped one gives the bare base address and shows up
// only later, as a find with the wrong result.
QString page(const char *key)
{
    return site().value(QLatin1String("base")).toString() + site().value(QLatin1String(key)).toString();
}

// Whether process `pid` has handlers of its own for both signals, from the
// caught-signal mask the kernel shows.
bool catchesStopSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has already gone has no status file and counts as not catching.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Files under /proc report a size of 0, so the text is read whole and split instead of being
    // read by size.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        // The 7 characters of "SigCgt:" are cut off, then the blank after them; what is left is a
        // hexadecimal number.
        const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
        // Signal n is bit n - 1. On Linux SIGINT is 2 and SIGTERM 15, so wanted is 0x2 | 0x4000 =
        // 0x4002. A mask of 0x4000 alone fails the comparison below, as both bits must be set.
        const quint64 wanted = (quint64(1) << (SIGINT - 1)) | (quint64(1) << (SIGTERM - 1));
        return (mask & wanted) == wanted;
    }
    return false;
}

// A failed QVERIFY2 here returns from this helper only: the test is marked as failed, but its
// remaining lines still run.
void saveScreenshot(QWidget *window, const char *name)
{
    const QString path = qEnvironmentVariable("REELSIFT_SCREENSHOT_DIR", QDir::currentPath()) + QLatin1Char('/')
                         + QLatin1String(name);
    QVERIFY2(window->grab().save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// The freedesktop notification server, as much of it as a sender uses: it
// keeps the summary and body of each call.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The three lists grow together, so the entries at one index belong to the same call.
    QStringList summaries;
    QStringList bodies;
    QStringList appNames;

public Q_SLOTS:
    // Qt builds the D-Bus signature from these parameter types, and it must come out as
    // susssasa{sv}i for a sender's call to match. The unnamed parameters are unused but can't be
    // dropped.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        appNames << appName;
        summaries << summary;
        bodies << body;
        // The sender gets this as the notice's id. Counting after the append makes the first id 1,
        // as the protocol doesn't allow 0.
        return uint(summaries.size());
    }
};

// A session bus of the test's own, on a socket in `folder`.
class PrivateBus
{
public:
    // Blocks until the daemon has printed its address, which also means that it is listening. If
    // it can't be started or stays silent, the address stays empty, and that is the sign of
    // failure callers check. With --nofork the daemon remains this QProcess's own child, so the
    // destructor can end it.
    explicit PrivateBus(const QString &folder)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--address=unix:path=%1/bus").arg(folder)});
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // Waiting after terminate() lets the daemon end by itself; a QProcess destroyed while its
    // child still runs kills it and prints a warning.
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

// Lets the enum travel in a QVariant, which addColumn() and QFETCH need in noticeText. It has to
// stand outside the namespace and before that use.
Q_DECLARE_METATYPE(DownloadItem::State)

class HabitsTest : public QObject
{
    Q_OBJECT

private:
    // The window is built on this session, so the session has to outlive it: cleanup() drops the
    // window after each test and cleanupTestCase() the session at the end.
    std::unique_ptr<EngineSession> m_session;
    QTemporaryDir m_work;
    std::unique_ptr<MainWindow> m_window;
    // Set anew by init() and read by settings(), so a window opened in a test saves to that test's
    // folder.
    QString m_downloadFolder;

    // Needs m_session and m_downloadFolder to be set, so it can be called only from a running
    // test. The ffmpeg path is empty if none is on PATH.
    GuiSettings settings() const
    {
        GuiSettings s;
        s.thumbnailsFolder = m_work.path() + QStringLiteral("/thumbnails/");
        s.logFolder = m_session->logFolder();
        s.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        s.destination = m_downloadFolder;
        s.parallelDownloads = 2;
        return s;
    }

    // Call it after whatever the window must pick up when it is built: layout direction, locale,
    // translators, program icon. A failed wait returns from this helper only, not from the test.
    void openWindow()
    {
        m_window = std::make_unique<MainWindow>(*m_session, settings());
        m_window->show();
        // The window's shortcuts answer in the active window.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Looks a widget up by its object name, not its label, so it works in every language. A wrong
    // name or type gives null; most callers use the result at once, so the warning is what tells
    // which name was missing.
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }

    QString message() const { return child<QLabel>("message")->text(); }

    // Types the address and presses Return as a user would. The spy is set up before the key
    // press, and its list is looked at before waiting: a find that ends during the key press is
    // already recorded, and wait() would only notice a further signal. True means that the find
    // ended, not that it found something.
    bool findAt(const QString &url)
    {
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        auto *address = child<QLineEdit>("address");
        address->clear();
        QTest::keyClicks(address, url);
        QTest::keyClick(address, Qt::Key_Return);
        return !found.isEmpty() || found.wait(kFindTimeoutMs);
    }

    // Expects the click to add the download before it returns, at the end of the list. With 2
    // items before, only a list of 3 gives an item; if the click was refused or added several, the
    // result is null.
    DownloadItem *clickDownload(const QString &name)
    {
        child<QLineEdit>("fileName")->setText(name);
        const int before = m_window->downloads()->items().size();
        QTest::mouseClick(child<QPushButton>("download"), Qt::LeftButton);
        const QList<DownloadItem *> items = m_window->downloads()->items();
        return items.size() == before + 1 ? items.last() : nullptr;
    }

    // An item that has already ended won't send the signal again, so its state is asked first.
    // True says only that it ended; callers check state() for how.
    static bool waitForEnd(DownloadItem *item)
    {
        QSignalSpy ended(item, &DownloadItem::ended);
        return !item->isActive() || ended.wait(kDownloadTimeoutMs);
    }

    // Polls every 100 ms and gives up early if the item ends. The count is compared once more at
    // the end, so a download that finished with enough bytes still gives true, while one that
    // failed short of them gives false without using up the time limit.
    static bool waitForBytes(DownloadItem *item, qint64 bytes)
    {
        QElapsedTimer clock;
        clock.start();
        while (item->bytes() < bytes && item->isActive() && clock.elapsed() < kDownloadTimeoutMs)
            QTest::qWait(100);
        return item->bytes() >= bytes;
    }

    QMenu *menu(const char *name) const { return m_window->menuBar()->findChild<QMenu *>(QLatin1String(name)); }

    // Finds only actions owned by the menu bar or by something inside it; one that is merely shown
    // there but has another parent gives null.
    QAction *action(const char *name) const { return m_window->menuBar()->findChild<QAction *>(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // A failure in initTestCase() makes Qt Test skip all the test functions, so without the
        // site they don't each run into their time limits.
        QVERIFY2(!site().isEmpty(), "the test site is not running");
        // Set before the session and the first window exist, so that settings go to the temporary
        // folder and not to the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_work.path() + QStringLiteral("/config")));
        // The duplicate is made before the session redirects descriptor 2, so it still leads to
        // the real standard error.
        m_session = std::make_unique<EngineSession>(m_work.path() + QStringLiteral("/log/"), ::dup(STDERR_FILENO));
    }

    // Runs before each data row, but the folder is named after the function alone: the rows of one
    // test share it, and mkpath() accepts that it exists.
    void init()
    {
        m_downloadFolder =
            m_work.path() + QStringLiteral("/downloads/%1/").arg(QLatin1String(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(m_downloadFolder));
    }

    // Runs after failed tests too. Downloads are stopped and waited for while the window still
    // exists, and only then is it destroyed.
    void cleanup()
    {
        if (m_window) {
            m_window->downloads()->stopAll();
            QTRY_COMPARE_WITH_TIMEOUT(m_window->downloads()->activeCount(), 0, 30000);
        }
        m_window.reset();
        // Direction and default locale belong to the whole process, so the right-to-left and
        // German tests would otherwise change the tests after them.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(QLocale::c());
    }

    void cleanupTestCase() { m_session.reset(); }

    void signalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    // The program itself, idle: the signal closes it and it says it ended well.
    void signalEndsTheProgram()
    {
        QFETCH(int, signal);
        // Declared before the process, so it is destroyed after it: the folders go only once the
        // program has ended.
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.path() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/reelsift-gui"), QStringList());
        QVERIFY(program.waitForStarted(10000));
        // A signal sent before the handlers are in place would kill the program by default and
        // fail the test for the wrong reason. The second condition stops the wait if the program
        // ends during its start, and the next check then shows what it wrote to standard error.
        QTRY_VERIFY_WITH_TIMEOUT(catchesStopSignals(program.processId()) || program.state() == QProcess::NotRunning,
                                 30000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(30000));
        // A process killed by a signal it doesn't handle reports CrashExit, so this tells a
        // handled signal from a deadly one.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Even a single Qt warning during start or shutdown fails this.
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }

    void signalDuringADownloadStopsIt_data() { signalEndsTheProgram_data(); }

    // The window with a download running, and the handler the program
    // installs: no question is asked, the download stops to be resumed.
    void signalDuringADownloadStopsIt()
    {
        QFETCH(int, signal);
        openWindow();
        QVERIFY(findAt(page("large_slow")));
        DownloadItem *item = clickDownload(QStringLiteral("Signalled"));
        QVERIFY(item);
        // Makes sure the signal meets a download in progress and gives the file size check below
        // its lower bound of 262144 bytes.
        QVERIFY(waitForBytes(item, 256 * 1024));
        // The signal goes to the test's own process, so without this object it would end the test
        // run. It has to exist before kill().
        const StopSignals stopSignals;
        connect(&stopSignals, &StopSignals::stopRequested, m_window.get(), &MainWindow::quitNow);
        bool asked = false;
        // A modal box runs an event loop of its own, in which this timer still fires. Closing the
        // box lets the test go on to fail at QVERIFY(!asked) instead of hanging.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        watch.start(50);
        QCOMPARE(::kill(::getpid(), signal), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 30000);
        QVERIFY(!asked);
        QCOMPARE(item->state(), DownloadItem::State::Stopped);
        QCOMPARE(m_window->downloads()->activeCount(), 0);
        // The bytes fetched so far and the record that belongs to them must both still be on disk.
        QVERIFY(QFileInfo(item->resultFile()).size() >= 256 * 1024);
        QVERIFY(QFileInfo::exists(downloadRecordFile(item->resultFile())));
    }

    // File holds the list and Quit, Help the About box with the versions.
    void menusHoldTheActions()
    {
        openWindow();
        QMenu *file = menu("fileMenu");
        QVERIFY(file);
        // action() gives null for a missing name, which the list doesn't contain, so this fails
        // cleanly.
        QVERIFY(file->actions().contains(action("downloadList")));
        QVERIFY(file->actions().contains(action("quit")));
        QCOMPARE(action("quit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QVERIFY(m_window->menuBar()->actions().contains(action("settings")));
        QVERIFY(m_window->menuBar()->actions().contains(action("engine")));
        QVERIFY(menu("helpMenu")->actions().contains(action("about")));

        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        // Queued before the trigger, because the box keeps control until it is closed: the lambda
        // runs in the box's event loop, reads it and closes it.
        QTimer::singleShot(0, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                format = box->textFormat();
                box->reject();
            }
        });
        action("about")->trigger();
        // Also fails if no box came up, since format then still holds AutoText. Plain text keeps
        // characters such as < in the library's path as they are.
        QCOMPARE(format, Qt::PlainText);
        const EngineInfo engine = readEngineInfo(libraryFile());
        QVERIFY2(engine.error.isEmpty(), qPrintable(engine.error));
        for (const QString &part :
             {QStringLiteral("Reelsift %1").arg(QStringLiteral(REELSIFT_VERSION)),
              QStringLiteral("Qt %1").arg(QLatin1String(qVersion())), QStringLiteral("yt-dlp ") + engine.version,
              QStringLiteral("Python %1").arg(QStringLiteral(REELSIFT_PYTHON_VERSION)), libraryFile()})
            QVERIFY2(shown.contains(part), qPrintable(shown + QStringLiteral("\nlacks: ") + part));
        QCOMPARE(aboutText(libraryFile()), shown);

        // Quit closes the window as its close button does.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!m_window->isVisible());
    }

    // Ctrl+L goes to the address; Ctrl+V outside a text field finds what
    // was copied, inside one it pastes there.
    void shortcutsReachTheAddress()
    {
        openWindow();
        auto *address = child<QLineEdit>("address");
        auto *videos = child<QListWidget>("videos");
        auto *fileName = child<QLineEdit>("fileName");
        address->setText(QStringLiteral("typed before"));
        videos->setFocus();
        QTest::keyClick(videos, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(address->hasFocus());
        // The whole old text is selected, so typing a new address replaces it.
        QCOMPARE(address->selectedText(), QStringLiteral("typed before"));

        const QString copied = page("html5");
        // The blanks and the line break around the address test the trimming: the address field
        // must end up with the bare address.
        QApplication::clipboard()->setText(QStringLiteral("  ") + copied + QStringLiteral("\n"));
        fileName->setFocus();
        QTest::keyClick(fileName, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(fileName->text().contains(copied));
        QCOMPARE(address->text(), QStringLiteral("typed before"));

        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        videos->setFocus();
        QTest::keyClick(videos, Qt::Key_V, Qt::ControlModifier);
        // Checked before waiting, so the address must be filled in by the key press itself and not
        // by the find's result.
        QCOMPARE(address->text(), copied);
        QVERIFY(found.wait(kFindTimeoutMs));
        QCOMPARE(m_window->records().size(), 1);
    }

    void noticeText_data()
    {
        QTest::addColumn<bool>("seen");
        QTest::addColumn<DownloadItem::State>("state");
        QTest::addColumn<QString>("expected");
        // The name holds a tag and an entity, both of which must come out unchanged. An empty
        // expected text means that there is no notice.
        QTest::newRow("done, hidden") << false << DownloadItem::State::Done
                                      << QStringLiteral("Downloaded a <b>&amp; b.mp4");
        QTest::newRow("failed, hidden") << false << DownloadItem::State::Failed
                                        << QStringLiteral("Download of a <b>&amp; b.mp4 failed");
        QTest::newRow("stopped, hidden") << false << DownloadItem::State::Stopped << QString();
        QTest::newRow("done, seen") << true << DownloadItem::State::Done << QString();
        QTest::newRow("failed, seen") << true << DownloadItem::State::Failed << QString();
    }

    // Only what ended out of sight is told, by the file's name as it is.
    void noticeText()
    {
        QFETCH(bool, seen);
        QFETCH(DownloadItem::State, state);
        QFETCH(QString, expected);
        QCOMPARE(downloadNoticeText(seen, state, QStringLiteral("/downloads/a <b>&amp; b.mp4")), expected);
    }

    // A real session bus and a notification server on it: a download that
    // ends with the window shown tells nothing, one that ends with it
    // minimised or hidden tells the server.
    void noticeReachesTheSessionBus()
    {
        // Declared before the bus, so the daemon is stopped before the folder with its socket is
        // removed.
        QTemporaryDir folder;
        PrivateBus bus(folder.path());
        QVERIFY(!bus.address().isEmpty());
        // Read when the program first asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        // The server has a connection of its own, so the program's calls really travel over the
        // bus.
        QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
        QVERIFY(serverBus.isConnected());
        NotificationServer server;
        // The object comes before the service name: whoever sees the name on the bus can already
        // call Notify.
        QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // Runs on a failed check too, and before server and bus are destroyed, as it was declared
        // after them.
        auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("server")); });

        openWindow();
        QVERIFY(findAt(page("html5")));
        QStringList expected;
        // The order counts, as the window isn't restored between rounds. expected holds 0, 1 and
        // then 2 entries; a notice wrongly sent in the first round would put "shown" at the front
        // of the summaries and fail the comparison after the loop.
        for (const char *how : {"shown", "minimised", "hidden"}) {
            if (qstrcmp(how, "minimised") == 0)
                m_window->showMinimized();
            if (qstrcmp(how, "hidden") == 0)
                m_window->hide();
            DownloadItem *item = clickDownload(QLatin1String(how));
            QVERIFY(item);
            QVERIFY(waitForEnd(item));
            QCOMPARE(item->state(), DownloadItem::State::Done);
            if (qstrcmp(how, "shown") != 0)
                expected << QStringLiteral("Downloaded ") + QFileInfo(item->resultFile()).fileName();
            // One sender's calls arrive in order: a notice of the shown
            // window's download would come before the next one.
            QTRY_COMPARE_WITH_TIMEOUT(server.summaries.size(), expected.size(), 20000);
        }
        QCOMPARE(server.summaries, expected);
        // Servers may read markup in the body, so the file name is in the summary and the body
        // stays empty.
        QCOMPARE(server.bodies, (QStringList{QString(), QString()}));
        QCOMPARE(server.appNames, (QStringList{QStringLiteral("Reelsift"), QStringLiteral("Reelsift")}));
    }

    // Without a desktop to open it, the answer names the folder as text.
    void openFolderSaysWhenNothingOpensIt()
    {
        QTemporaryDir folder;
        const QString inner = folder.path() + QStringLiteral("/<b>bold</b> & more");
        QVERIFY(QDir().mkpath(inner));
        // The clip itself isn't created; only its folder exists.
        const QString file = inner + QStringLiteral("/clip.mp4");
        QCOMPARE(openFolderOf(file), QStringLiteral("No file manager was found to open ") + inner);
    }

    // The icon is drawn from the program's resources.
    void windowHasTheProgramIcon()
    {
        setProgramIcon();
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // QIcon may return a smaller pixmap than asked for but doesn't enlarge one, so the size
        // check proves that 64 by 64 is really available.
        const QImage picture = icon.pixmap(64, 64).toImage();
        QCOMPARE(picture.size(), QSize(64, 64));
        // Drawn at its own size: opaque in the middle, clear in the corner.
        QCOMPARE(qAlpha(picture.pixel(32, 32)), 255);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        openWindow();
        // Equal cache keys mean the same icon, not just a similar picture: the window shows the
        // application's icon.
        QCOMPARE(m_window->windowIcon().cacheKey(), icon.cacheKey());
    }

    void pluralsReadWell_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("videos");
        QTest::addColumn<QString>("downloads");
        QTest::newRow("1") << 1 << QStringLiteral("1 video found") << QStringLiteral("1 download added");
        QTest::newRow("2") << 2 << QStringLiteral("2 videos found") << QStringLiteral("2 downloads added");
        // English uses the plural for 0, so this row guards against treating it like 1.
        QTest::newRow("0") << 0 << QStringLiteral("0 videos found") << QStringLiteral("0 downloads added");
    }

    void pluralsReadWell()
    {
        QFETCH(int, count);
        QFETCH(QString, videos);
        QFETCH(QString, downloads);
        // The plural forms come from a translation even in English; without it, tr() would give "1
        // video(s) found".
        const QList<QTranslator *> translators = installTranslations(QLocale::c());
        // Deleting a translator also removes it from the application, so later tests get the
        // source texts back even if this one fails.
        auto removed = qScopeGuard([&translators] { qDeleteAll(translators); });
        QCOMPARE(MainWindow::tr("%n video(s) found", nullptr, count), videos);
        QCOMPARE(MainWindow::tr("%n download(s) added", nullptr, count), downloads);
    }

    // And as the window says it after a find.
    void findSaysOneVideo()
    {
        const QList<QTranslator *> translators = installTranslations(QLocale::c());
        auto removed = qScopeGuard([&translators] { qDeleteAll(translators); });
        openWindow();
        QVERIFY(findAt(page("html5")));
        QCOMPARE(message(), QStringLiteral("1 video found"));
    }

    // In German the window, its menus and Qt's own buttons are German.
    void windowSpeaksGerman()
    {
        // Makes QLocale() below German, so the translations are chosen by the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QList<QTranslator *> translators = installTranslations(QLocale());
        auto removed = qScopeGuard([&translators] { qDeleteAll(translators); });
        openWindow();
        QCOMPARE(child<QPushButton>("find")->text(), QStringLiteral("Suchen"));
        QCOMPARE(menu("fileMenu")->title(), QStringLiteral("&Datei"));
        QCOMPARE(menu("helpMenu")->title(), QStringLiteral("&Hilfe"));
        QCOMPARE(action("quit")->text(), QStringLiteral("&Beenden"));
        QCOMPARE(action("downloadList")->text(), QStringLiteral("&Liste herunterladen …"));
        QCOMPARE(MainWindow::tr("%n video(s) found", nullptr, 2), QStringLiteral("2 Videos gefunden"));
        // Qt's own translation: the buttons of a question.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        // The box is never shown; its buttons get their texts when it is built.
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
        saveScreenshot(m_window.get(), "habits-german.png");
    }

    // Right to left the window is mirrored: Find stands left of the address.
    void windowMirrorsRightToLeft()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        openWindow();
        auto *address = child<QLineEdit>("address");
        auto *find = child<QPushButton>("find");
        // Both edges are mapped to the window, as the widgets' own positions are relative to their
        // parents. A button at x = 10 with a width of 80 ends at 90 and passes if the address
        // starts at 90 or beyond.
        const int findRight = find->mapTo(m_window.get(), QPoint(find->width(), 0)).x();
        const int addressLeft = address->mapTo(m_window.get(), QPoint(0, 0)).x();
        QVERIFY2(findRight <= addressLeft, qPrintable(QStringLiteral("%1 > %2").arg(findRight).arg(addressLeft)));
        saveScreenshot(m_window.get(), "habits-right-to-left.png");
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui-test"));
    // The session sends descriptors 1 and 2 into the library's log; the
    // test's own report goes to a copy of standard output.
    const int report = ::dup(STDOUT_FILENO);
    QStringList arguments = QCoreApplication::arguments();
    // With descriptor 3 this gives "-o /dev/fd/3,txt": a plain text report written through the
    // copy. It is added after the caller's own arguments.
    arguments << QStringLiteral("-o") << QStringLiteral("/dev/fd/%1,txt").arg(report);
    // Declared after the application, so its members are destroyed while the application still
    // exists.
    HabitsTest test;
    return QTest::qExec(&test, arguments);
}

#include "habits_test.moc"
