// The desktop program in real (offscreen) windows against the test site: the
// window's own widgets are clicked and read, the library and the engine do
// the work, and the files on disk are checked.

#include "downloaditem.h"
#include "downloadlist.h"
#include "enginesession.h"
#include "guisettings.h"
#include "mainwindow.h"
#include "settingsdialog.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <unistd.h>

namespace {

constexpr int kFindTimeoutMs = 120000;
constexpr int kDownloadTimeoutMs = 180000;

QJsonObject site()
{
    static const QJsonObject description = [] {
        QFile file(qEnvironmentVariable("REELSIFT_TEST_SITE") + QStringLiteral("/site.json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return description;
}

QString siteText(const char *key)
{
    return site().value(QLatin1String(key)).toString();
}

QString page(const char *key)
{
    return siteText("base") + siteText(key);
}

// The file the site serves at `url`.
QString servedFile(const QString &url)
{
    return siteText("www") + QUrl(url).path();
}

QByteArray sha256(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

QStringList streamTypes(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_type"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000))
        return {};
    return QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// An executable stand-in for a JavaScript runtime, `folder`/`name`: each run
// appends "NAME ARGUMENTS" to `folder`/calls and prints `version`.
QString writeRuntimeStandIn(const QString &folder, const char *name, const char *version)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QByteArray("#!/bin/sh\nprintf '%s %s\\n' \"${0##*/}\" \"$*\" >> \"${0%/*}/calls\"\necho '") + version
               + "'\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList textLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void saveScreenshot(QWidget *window, const char *name)
{
    const QString folder = qEnvironmentVariable("REELSIFT_SCREENSHOT_DIR", QDir::currentPath());
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QVERIFY2(window->grab().save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

} // namespace

class GuiTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineSession> m_session;
    QTemporaryDir m_work;
    std::unique_ptr<MainWindow> m_window;
    QString m_downloadFolder;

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

    template<typename T>
    T *child(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }

    // Types the address and presses Enter, as a user does, and waits for the answer.
    bool findAt(const QString &url)
    {
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        auto *address = child<QLineEdit>("address");
        address->clear();
        QTest::keyClicks(address, url);
        QTest::keyClick(address, Qt::Key_Return);
        return found.wait(kFindTimeoutMs);
    }

    QString message() const { return child<QLabel>("message")->text(); }

    DownloadItem *clickDownload(const QString &name = QString())
    {
        if (!name.isEmpty())
            child<QLineEdit>("fileName")->setText(name);
        const int before = m_window->downloads()->items().size();
        QTest::mouseClick(child<QPushButton>("download"), Qt::LeftButton);
        const QList<DownloadItem *> items = m_window->downloads()->items();
        return items.size() == before + 1 ? items.last() : nullptr;
    }

    static bool waitForEnd(DownloadItem *item)
    {
        QSignalSpy ended(item, &DownloadItem::ended);
        return item->state() == DownloadItem::State::Done || ended.wait(kDownloadTimeoutMs);
    }

    // Waits until `item` has written at least `bytes`.
    static bool waitForBytes(DownloadItem *item, qint64 bytes)
    {
        QElapsedTimer clock;
        clock.start();
        while (item->bytes() < bytes && item->isActive() && clock.elapsed() < kDownloadTimeoutMs)
            QTest::qWait(100);
        return item->bytes() >= bytes;
    }

    static QPushButton *rowButton(DownloadItem *item, const char *name)
    {
        return item->parent()->findChild<QPushButton *>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        QVERIFY2(!site().isEmpty(), "the test site is not running");
        // The settings of this run stay in its own folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_work.path() + QStringLiteral("/config")));
        m_session = std::make_unique<EngineSession>(m_work.path() + QStringLiteral("/log/"), ::dup(STDERR_FILENO));
    }

    void init()
    {
        m_downloadFolder = m_work.path() + QStringLiteral("/downloads/%1/").arg(QLatin1String(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(m_downloadFolder));
        m_window = std::make_unique<MainWindow>(*m_session, settings());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        if (m_window) {
            m_window->downloads()->stopAll();
            QTRY_COMPARE_WITH_TIMEOUT(m_window->downloads()->activeCount(), 0, 30000);
        }
        m_window.reset();
        QDir(m_downloadFolder).removeRecursively();
    }

    void cleanupTestCase() { m_session.reset(); }

    void findShowsTheVideoWithItsThumbnail()
    {
        QVERIFY(findAt(page("html5")));
        auto *videos = child<QListWidget>("videos");
        QCOMPARE(videos->count(), 1);
        QVERIFY2(videos->item(0)->text().startsWith(siteText("html5_title")), qPrintable(videos->item(0)->text()));
        const QPixmap picture = videos->item(0)->icon().pixmap(videos->iconSize());
        QVERIFY(!picture.isNull());
        QVERIFY(!QImage(m_window->records().first().thumbnailPath).isNull());

        auto *renditions = child<QTableWidget>("renditions");
        QCOMPARE(renditions->rowCount(), m_window->records().first().formats.size());
        QVERIFY(renditions->rowCount() > 0);
        QCOMPARE(renditions->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(child<QLineEdit>("fileName")->text(), videos->item(0)->text().section(QLatin1Char('\n'), 0, 0));
        saveScreenshot(m_window.get(), "gui-after-find.png");
    }

    void findShowsPlaylistEntriesWithoutPrefix()
    {
        // A link dropped on the window is found as a typed one is.
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        QMimeData link;
        link.setUrls({QUrl(page("two_videos"))});
        const QPoint at = m_window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &drop);
        QCOMPARE(child<QLineEdit>("address")->text(), page("two_videos"));
        QVERIFY(found.wait(kFindTimeoutMs));
        auto *videos = child<QListWidget>("videos");
        QCOMPARE(videos->count(), 2);
        for (int n = 0; n < 2; ++n) {
            const QString title = QStringLiteral("%1 (%2)").arg(siteText("two_videos_title")).arg(n + 1);
            QCOMPARE(videos->item(n)->text().section(QLatin1Char('\n'), 0, 0), title);
            // These entries come without a picture: the row shows none.
            QVERIFY(m_window->records().at(n).thumbnailPath.isEmpty());
            QVERIFY(videos->item(n)->icon().isNull());
        }
    }

    void findShowsDurations_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("duration");
        QTest::newRow("known") << page("hls") << QStringLiteral("0:00:03");
        QTest::newRow("unknown") << page("two_videos") << QStringLiteral("duration unknown");
    }

    void findShowsDurations()
    {
        QFETCH(QString, url);
        QFETCH(QString, duration);
        QVERIFY(findAt(url));
        auto *videos = child<QListWidget>("videos");
        QVERIFY(videos->count() > 0);
        QCOMPARE(videos->item(0)->text().section(QLatin1Char('\n'), 1), duration);
    }

    void failuresShowInWords_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("words");
        QTest::newRow("no video") << page("cannot") << QStringLiteral("No video found at ");
        QTest::newRow("missing page") << page("missing_page") << QStringLiteral("the server answered HTTP 404");
    }

    void failuresShowInWords()
    {
        QFETCH(QString, url);
        QFETCH(QString, words);
        QVERIFY(findAt(url));
        QCOMPARE(child<QListWidget>("videos")->count(), 0);
        QVERIFY2(message().contains(words), qPrintable(message()));
        QVERIFY2(message().contains(m_session->logFile()), qPrintable(message()));
        QVERIFY(!child<QPushButton>("download")->isEnabled());
    }

    void pairIsMergedIntoOneFile()
    {
        QVERIFY(findAt(page("dash")));
        auto *renditions = child<QTableWidget>("renditions");
        QCOMPARE(renditions->selectionModel()->selectedRows().size(), 2); // the chosen pair, preselected

        DownloadItem *item = clickDownload(QStringLiteral("Pair"));
        QVERIFY(item);
        QList<DownloadItem::State> states;
        connect(item, &DownloadItem::changed, this, [&states, item] {
            if (states.isEmpty() || states.last() != item->state())
                states << item->state();
        });
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Done);
        QVERIFY(states.contains(DownloadItem::State::Merging));
        QCOMPARE(item->resultFile(), m_downloadFolder + QStringLiteral("Pair.mp4"));
        QStringList types = streamTypes(item->resultFile());
        types.sort();
        QCOMPARE(types, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));
        QCOMPARE(QDir(m_downloadFolder).entryList(QDir::Files), QStringList{QStringLiteral("Pair.mp4")});
        QVERIFY(child<QLabel>("message")->text().contains(item->resultFile()));
        saveScreenshot(m_window.get(), "gui-after-download.png");
    }

    void singleDownloadIsByteIdentical()
    {
        QVERIFY(findAt(page("html5")));
        DownloadItem *item = clickDownload(QStringLiteral("Single"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Done);
        QCOMPARE(item->percent(), 100);
        const QString served = servedFile(item->request().rendition.video.Url);
        QCOMPARE(sha256(item->resultFile()), sha256(served));
        QCOMPARE(item->bytes(), QFileInfo(served).size());
    }

    void stopThenResumeGivesTheWholeFile()
    {
        QVERIFY(findAt(page("large_slow")));
        DownloadItem *item = clickDownload(QStringLiteral("Slow"));
        QVERIFY(item);
        QVERIFY(waitForBytes(item, 1024 * 1024));
        QTest::mouseClick(rowButton(item, "stop"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Stopped, 20000);
        const qint64 kept = QFileInfo(item->resultFile()).size();
        QVERIFY(kept >= 1024 * 1024);
        QVERIFY(rowButton(item, "resume")->isEnabled());

        QTest::mouseClick(rowButton(item, "resume"), Qt::LeftButton);
        QCOMPARE(item->state(), DownloadItem::State::Downloading);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Done);
        QCOMPARE(sha256(item->resultFile()), sha256(servedFile(page("large"))));

        QFile log(siteText("access_log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString ranged = QStringLiteral("GET %1 ").arg(siteText("large_slow"));
        bool resumedWithRange = false;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.contains(ranged) && text.contains(QLatin1String("\"range=bytes=")) && text.contains(QLatin1String(" 206 ")))
                resumedWithRange = true;
        }
        QVERIFY(resumedWithRange);
    }

    void twoDownloadsRunAtOnce_data()
    {
        QTest::addColumn<int>("parallel");
        QTest::newRow("two at once") << 2;
        QTest::newRow("one at a time") << 1;
    }

    void twoDownloadsRunAtOnce()
    {
        QFETCH(int, parallel);
        m_window->downloads()->setParallel(parallel);
        QVERIFY(findAt(page("html5")));
        DownloadItem *first = clickDownload(QStringLiteral("First"));
        DownloadItem *second = clickDownload(QStringLiteral("Second"));
        QVERIFY(first && second);
        QCOMPARE(m_window->downloads()->activeCount(), parallel);
        QCOMPARE(second->state(), parallel == 2 ? DownloadItem::State::Downloading : DownloadItem::State::Waiting);
        QVERIFY(second->parent()->findChild<QLabel *>(QStringLiteral("state"))->text().startsWith(stateText(second->state())));
        QVERIFY(waitForEnd(first));
        QVERIFY(waitForEnd(second));
        QCOMPARE(first->state(), DownloadItem::State::Done);
        QCOMPARE(second->state(), DownloadItem::State::Done);
        const QByteArray served = sha256(servedFile(first->request().rendition.video.Url));
        QCOMPARE(sha256(first->resultFile()), served);
        QCOMPARE(sha256(second->resultFile()), served);
        // Remove takes the row away and leaves the file.
        const QString kept = second->resultFile();
        QTest::mouseClick(rowButton(second, "remove"), Qt::LeftButton);
        QTRY_COMPARE(m_window->downloads()->items().size(), 1);
        QCOMPARE(m_window->downloads()->items().first(), first);
        QVERIFY(QFileInfo::exists(kept));
    }

    // The event loop keeps turning while a find and a download run: no job
    // work is done on the window's thread.
    void windowAnswersDuringJobs()
    {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = qMax(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        ticker.start(20);
        QVERIFY(findAt(page("large_slow")));
        DownloadItem *item = clickDownload(QStringLiteral("Responsive"));
        QVERIFY(item);
        QVERIFY(waitForBytes(item, 1024 * 1024));
        QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));
        QVERIFY(item->bytesPerSecond() > 0);
        QVERIFY(item->parent()->findChild<QLabel *>(QStringLiteral("figures"))->text().contains(QLatin1String("/s")));
    }

    void settingsDialogRefusesABadProxy()
    {
        GuiSettings given = settings();
        SettingsDialog dialog(given, m_window.get());
        dialog.show();
        auto *proxy = dialog.findChild<QLineEdit *>(QStringLiteral("proxy"));
        auto *parallel = dialog.findChild<QSpinBox *>(QStringLiteral("parallelDownloads"));
        QVERIFY(proxy && parallel);
        proxy->setText(QStringLiteral("socks5://127.0.0.1:1080"));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("error"))->text().contains(QLatin1String("HTTP proxy only")));
        proxy->setText(QStringLiteral("http://127.0.0.1:3128"));
        parallel->setValue(3);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().proxy, QStringLiteral("127.0.0.1:3128"));
        QCOMPARE(dialog.settings().parallelDownloads, 3);
        saveSettings(dialog.settings());
        QCOMPARE(loadSettings().proxy, QStringLiteral("127.0.0.1:3128"));
    }

    void settingsDialogRefusesAnUnusableJavaScriptRuntime()
    {
        QTemporaryDir folder;
        const QString node = writeRuntimeStandIn(folder.path(), "node", "v22.11.0");
        SettingsDialog dialog(settings(), m_window.get());
        dialog.show();
        auto *runtime = dialog.findChild<QLineEdit *>(QStringLiteral("jsRuntime"));
        auto *error = dialog.findChild<QLabel *>(QStringLiteral("error"));
        QVERIFY(runtime && error);
        QVERIFY(runtime->text().isEmpty());
        const QString missing = folder.filePath(QStringLiteral("missing/node"));
        for (const QString &text : {missing, QStringLiteral("rhino:") + node, folder.path()}) {
            runtime->setText(text);
            dialog.accept();
            QVERIFY2(dialog.isVisible(), qPrintable(text));
            QVERIFY2(error->text().startsWith(QLatin1String("The JavaScript runtime ")), qPrintable(error->text()));
        }
        QCOMPARE(error->text(), QStringLiteral("The JavaScript runtime is not an executable file: %1.").arg(folder.path()));
        saveScreenshot(&dialog, "gui-settings-refused-runtime.png");
        runtime->setText(QStringLiteral(" ") + node + QStringLiteral(" "));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().jsRuntime, QStringLiteral("node:") + node);
        saveSettings(dialog.settings());
        QCOMPARE(loadSettings().jsRuntime, QStringLiteral("node:") + node);

        // Emptied, the engine's own choice comes back.
        SettingsDialog again(loadSettings(), m_window.get());
        auto *field = again.findChild<QLineEdit *>(QStringLiteral("jsRuntime"));
        QCOMPARE(field->text(), QStringLiteral("node:") + node);
        field->clear();
        again.accept();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QVERIFY(again.settings().jsRuntime.isEmpty());
    }

    // The runtime of the settings goes with a find and the download that
    // follows. Whether the engine runs it is its own business, which the
    // parser tests check against each engine.
    void jobsTakeTheJavaScriptRuntime()
    {
        QTemporaryDir folder;
        const QString node = writeRuntimeStandIn(folder.path(), "node", "v22.11.0");
        GuiSettings withRuntime = settings();
        withRuntime.jsRuntime = QStringLiteral("node:") + node;
        m_window = std::make_unique<MainWindow>(*m_session, withRuntime);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const int before = textLines(m_session->logFile()).size();

        QVERIFY(findAt(page("html5")));
        QCOMPARE(child<QListWidget>("videos")->count(), 1);
        DownloadItem *item = clickDownload(QStringLiteral("WithRuntime"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Done);

        const QStringList lines = textLines(m_session->logFile()).mid(before);
        QCOMPARE(lines.filter(QLatin1String("engine: JS runtime for this job: ")).size(), 1);
        const QString options = QStringLiteral("engine options:{\"js_runtimes\":{\"node\":{\"path\":\"%1\"}}}").arg(node);
        QCOMPARE(lines.filter(options).size(), 2);
    }

    // The installed program starts from any folder: it finds the library's
    // folder, starts the interpreter and shows its window until told to end.
    void programStartsFromAnyFolder()
    {
        QTemporaryDir elsewhere;
        QProcess program;
        program.setWorkingDirectory(elsewhere.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), elsewhere.path() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), elsewhere.path() + QStringLiteral("/cache"));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/reelsift-gui"), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(!program.waitForFinished(3000), program.readAllStandardError().constData());
        // It runs in the library's folder, where the library reads its script.
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(program.processId())).symLinkTarget();
        QCOMPARE(cwd, QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit); // ended by the signal, not by itself
        QVERIFY(program.readAllStandardError().isEmpty());
    }

    void closingDuringADownloadStopsIt()
    {
        QVERIFY(findAt(page("large_slow")));
        DownloadItem *item = clickDownload(QStringLiteral("Closing"));
        QVERIFY(item);
        QVERIFY(waitForBytes(item, 256 * 1024));
        bool asked = false;
        QTimer::singleShot(200, this, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        m_window->close();
        QVERIFY(asked);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
        QCOMPARE(item->state(), DownloadItem::State::Stopped);
        QCOMPARE(m_window->downloads()->activeCount(), 0);
        QVERIFY(QFileInfo(item->resultFile()).size() > 0); // kept for a resume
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
    arguments << QStringLiteral("-o") << QStringLiteral("/dev/fd/%1,txt").arg(report);
    GuiTest test;
    return QTest::qExec(&test, arguments);
}

#include "gui_test.moc"
