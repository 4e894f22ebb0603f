// The desktop program in real (offscreen) windows against the test site: the
// window's own widgets are clicked and read, the library and the engine do
// the work, and the files on disk are checked.

#include "batchdialog.h"
#include "batchfinder.h"
#include "craftedfiles.h"
#include "downloaditem.h"
#include "downloadlist.h"
#include "downloadmodel.h"
#include "downloadstore.h"
#include "enginedialog.h"
#include "engineorigin.h"
#include "enginepage.h"
#include "enginesession.h"
#include "engineversion.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "libraryrules.h"
#include "mainwindow.h"
#include "pageserver.h"
#include "qualitypresets.h"
#include "renditiontable.h"
#include "safefilename.h"
#include "settingsdialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// These limits bound how long a hung job can hold up the run. The waits that use them return as
// soon as the awaited signal or state comes, so a generous value costs nothing when all goes well.
constexpr int kFindTimeoutMs = 120000;
constexpr int kLongFindTimeoutMs = 400000;
constexpr int kDownloadTimeoutMs = 180000;

// Read once in the process, from site.json in the folder that REELSIFT_TEST_SITE names; later
// calls return the kept object. A missing or unreadable file gives an empty object, which
// initTestCase turns into a failure before the first case runs.
QJsonObject site()
{
    static const QJsonObject description = [] {
        QFile file(qEnvironmentVariable("REELSIFT_TEST_SITE") + QStringLiteral("/site.json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return description;
}

// A key that site.json lacks gives an empty string and no error. A misspelt key therefore shows up
// later, as a request for the bare base address in page() or as the site's folder itself in
// servedFile().
QString siteText(const char *key)
{
    return site().value(QLatin1String(key)).toString();
}

QString page(const char *key)
{
    // The description keeps addresses as paths, so the server's own base goes in front. Access-log
    // checks use siteText() alone, because a request line holds the path without the host.
    return siteText("base") + siteText(key);
}

// The file the site serves at `url`.
QString servedFile(const QString &url)
{
    return siteText("www") + QUrl(url).path();
}

// Hex digits in lower case. A file that cannot be opened gives an empty array and no test failure
// of its own.
QByteArray sha256(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads from the open file piece by piece, so the large download is never held in
    // memory as a whole.
    hash.addData(&f);
    return hash.result().toHex();
}

QStringList streamTypes(const QString &file)
{
    // ffprobe prints one line a stream, such as "video" and "audio", and the split drops the empty
    // rest after the last line break. The order is that of the streams in the file, so callers
    // sort before they compare. A probe that fails to finish gives an empty list.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_type"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000))
        return {};
    return QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first video stream's frame, "WIDTHxHEIGHT", and every stream's codec.
QString videoFrame(const QString &file)
{
    // Only the first video stream is asked for, so a cover picture behind it does not matter. A
    // file without video makes ffprobe print nothing; the empty string that comes back is what the
    // audio presets expect as their frame.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0:s=x"), file});
    if (!probe.waitForFinished(30000))
        return {};
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
}

QStringList streamCodecs(const QString &file)
{
    // One codec name a line, in stream order; callers sort the list, so an MP4 with either stream
    // first compares as aac, h264.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000))
        return {};
    return QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ffprobe's view of a file: its streams (codec, type, bit rate, cover
// disposition, language) and its title tag.
QJsonObject probeFile(const QString &file)
{
    // Output that is not JSON, or a probe that does not finish in 30 s, gives an empty object. A
    // tag that a stream lacks is absent from the JSON, so the callers' chains of value() end in an
    // empty string or 0 without a check at each step.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,codec_type,bit_rate:stream_disposition=attached_pic"
                                ":stream_tags=language:format_tags=title"),
                 QStringLiteral("-of"), QStringLiteral("json"), file});
    if (!probe.waitForFinished(30000))
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

// Stand-ins for Debian's archive, the one step of an engine check or update
// that the tests cannot make: as slow as an archive, they answer as the
// fetch script would. Everything else is the kit's own.
constexpr int kArchiveDelayMs = 1500;
const QString kNewest = QStringLiteral("2099.01.01");

EngineCheckResult archiveAnswer(const QString &libraryFile, const QString &newest, const QString &error)
{
    // The sleep takes the thread of whoever calls the action. At 1500 ms it is longer than the
    // 1000 ms of stillness that the tests allow, so a page that asked the archive on the window's
    // thread would be caught by StillnessMeter.
    QThread::msleep(kArchiveDelayMs);
    EngineCheckResult result;
    // Read from the library file that the page passes in, so the answer names the engine really
    // packed there; only the archive's side of the comparison is made up.
    result.packed = readEngineInfo(libraryFile).version;
    // An error and an answer exclude each other: with an error text, the newest version and the
    // suite stay empty, even where a caller gives both, as the "archive not reachable" row does.
    result.newest = error.isEmpty() ? newest : QString();
    result.suite = error.isEmpty() ? QStringLiteral("unstable") : QString();
    result.error = error;
    return result;
}

EngineActions slowArchive(const QString &newest, const QString &checkError = {}, const QString &updateError = {})
{
    // Each action holds its own copies of the texts, so it can run on another thread after this
    // function has returned.
    EngineActions actions;
    actions.check = [newest, checkError](const QString &file) { return archiveAnswer(file, newest, checkError); };
    // The update takes no notice of its arguments and touches no file. It waits and reports
    // `updateError`, which is why a test of a failed update can compare the library's hash before
    // and after.
    actions.update = [updateError](const QString &, const EngineCheckResult &) {
        QThread::msleep(kArchiveDelayMs);
        EngineInstallResult result;
        result.error = updateError;
        return result;
    };
    return actions;
}

QString packedVersion()
{
    // Read anew at each call and from the build's own library, so a test that updates a copy can
    // ask again afterwards and see that the original kept its engine.
    return readEngineInfo(libraryFile()).version;
}

// The longest time the event loop stood still while it ran.
class StillnessMeter
{
public:
    StillnessMeter()
    {
        // A tick is due every 20 ms, and the gap between two ticks is how long the loop was held.
        // With the last tick at 40 ms and the loop blocked until 1540 ms, the next tick records
        // 1500. A block counts only once a later tick has closed it, so the loop must turn again
        // before the value is read.
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_clock.start();
        m_ticker.start(20);
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// What a page shows while it waits for the archive: the step in words, no
// button to press.
void verifyBusy(EnginePage &page, const QString &step)
{
    // A failed QVERIFY marks the running case as failed but leaves only this helper; the calling
    // test goes on with its next line.
    QVERIFY(page.isBusy());
    QVERIFY(page.findChild<QProgressBar *>(QStringLiteral("busy"))->isVisible());
    QVERIFY2(page.findChild<QLabel *>(QStringLiteral("step"))->text().contains(step),
             qPrintable(page.findChild<QLabel *>(QStringLiteral("step"))->text()));
    QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("checkEngine"))->isEnabled());
    QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("updateEngine"))->isEnabled());
    // The outcome of the step before has to be gone while the next one runs, so the page never
    // shows an old answer beside a busy bar.
    QVERIFY(page.findChild<QLabel *>(QStringLiteral("outcome"))->text().isEmpty());
}

// And once the answer came: the outcome, shown as plain text.
QString idleOutcome(EnginePage &page)
{
    // Trouble comes back as a text in brackets instead of a failure here. The caller's comparison
    // then prints it beside the outcome it expected, which says more than a bare false.
    if (page.isBusy() || page.findChild<QProgressBar *>(QStringLiteral("busy"))->isVisible()
        || !page.findChild<QPushButton *>(QStringLiteral("checkEngine"))->isEnabled()
        || !page.findChild<QLabel *>(QStringLiteral("step"))->text().isEmpty())
        return QStringLiteral("(still busy)");
    auto *outcome = page.findChild<QLabel *>(QStringLiteral("outcome"));
    return outcome->textFormat() == Qt::PlainText ? outcome->text() : QStringLiteral("(not plain text)");
}

bool clickAndWait(EnginePage &page, const char *button, int timeoutMs)
{
    // QSignalSpy::wait() ends at signals that arrive while it waits. The step must therefore
    // outlast the click, as the delayed archive makes it do; a page that finished inside the click
    // would run into the timeout.
    QSignalSpy finished(&page, &EnginePage::finished);
    QTest::mouseClick(page.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    return finished.wait(timeoutMs);
}

QString copyFolder(const QString &from, const QString &to)
{
    // `to` must not exist yet, since cp -r would then put the copy inside it under the source's
    // name. The result is `to` itself, or an empty string when cp failed or took more than a
    // minute.
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    return copy.waitForFinished(60000) && copy.exitCode() == 0 ? to : QString();
}

// An executable stand-in for a JavaScript runtime, `folder`/`name`: each run
// appends "NAME ARGUMENTS" to `folder`/calls and prints `version`.
QString writeRuntimeStandIn(const QString &folder, const char *name, const char *version)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The shell cuts $0 at its last slash: for /tmp/x/node the name is "node" and the folder
    // /tmp/x, so the list of calls lies beside the script whatever the working folder. `version`
    // lands between single quotes and must hold none.
    file.write(QByteArray("#!/bin/sh\nprintf '%s %s\\n' \"${0##*/}\" \"$*\" >> \"${0%/*}/calls\"\necho '") + version
               + "'\n");
    // A file made by QFile has no execute bit, and without one the settings would refuse the
    // runtime as not executable.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Empty lines are dropped and an unreadable file gives an empty list. Tests take size() of the
// library's log as a mark and later read from there with mid(), which works because both calls
// count lines in the same way and the log grows at its end.
QStringList textLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void saveScreenshot(QWidget *window, const char *name)
{
    // Pictures go to REELSIFT_SCREENSHOT_DIR, or to the current folder when it is not set. The
    // suffix of `name` chooses the format, and a picture of the same name is written over.
    const QString folder = qEnvironmentVariable("REELSIFT_SCREENSHOT_DIR", QDir::currentPath());
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QVERIFY2(window->grab().save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// What a text shows as Qt reads it: markup rendered, anything else as it is.
QString renderedText(const QString &html)
{
    // Tags vanish and entities are decoded on the way through the document. Page text that was
    // shown as markup thus comes back without its tags and no longer equals the original, which is
    // how the callers tell.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QString shownText(const QLabel *label)
{
    // AutoText is a label's default and lets Qt guess from the text, so the same guess is made
    // here with mightBeRichText. Only PlainText, or a text that does not look like markup, is
    // returned as it stands.
    const Qt::TextFormat format = label->textFormat();
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? renderedText(label->text()) : label->text();
}

// A tool tip is markup whenever it looks like markup.
QString shownToolTip(const QString &toolTip)
{
    // A tool tip has no format to set, so the program has to escape page text for it. The text
    // comes back equal to the original only if it was escaped or held nothing that looks like
    // markup.
    return Qt::mightBeRichText(toolTip) ? renderedText(toolTip) : toolTip;
}

// A line of /proc/self/status ("VmHWM", "VmRSS") in bytes.
qint64 processMemory(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel writes "VmRSS:   12345 kB". After the key and its colon are cut off and the
        // blanks trimmed, the first word is 12345, and times 1024 that makes 12641280 bytes.
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    // The same -1 stands for an unreadable file and for a missing line; callers require a value
    // above 0 before they rely on it.
    return -1;
}

// From here on VmHWM counts from the memory in use now.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Linux takes the digit 5 in this file as the request to set the peak back to the present use.
    // Where the file cannot be written the result is false, and the caller fails rather than
    // compare with a peak from an earlier case.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A page at `path` of `count` videos, each with a poster of its own that
// answers `jpeg`, for a PageServer.
QHash<QByteArray, QByteArray> postersPage(const QByteArray &path, const QString &title, int count,
                                          const QByteArray &jpeg)
{
    QHash<QByteArray, QByteArray> answers;
    QList<QPair<QString, QString>> videos;
    for (int n = 0; n < count; ++n) {
        // Each poster has an address of its own although all answer the same bytes, so that no two
        // entries of the list share one. The video addresses get no answer in the table, as the
        // callers list the page without downloading from it.
        const QString poster = QStringLiteral("/pictures/%1.jpg").arg(n);
        answers.insert(poster.toUtf8(), PageServer::answer("200 OK", "image/jpeg", jpeg));
        videos.append({QStringLiteral("/media/%1.mp4").arg(n), poster});
    }
    // The page goes in last, once the loop has collected its videos. The keys are paths as the
    // server is asked for them, each with its leading slash.
    answers.insert(path, PageServer::answer("200 OK", "text/html; charset=utf-8", videoPage(title, videos)));
    return answers;
}

int iconsShown(const QListWidget *videos)
{
    // Asks the rows themselves, so it counts pictures that have arrived in the list and not files
    // that lie on disk. Callers compare it with the number of records that name a thumbnail.
    int shown = 0;
    for (int row = 0; row < videos->count(); ++row)
        shown += videos->item(row)->icon().isNull() ? 0 : 1;
    return shown;
}

// A cookies.txt that makes the test site's members pages answer.
QString writeMemberCookies(const QString &folder)
{
    const QString path = folder + QStringLiteral("/cookies.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The seven fields, separated by tabs, are host, subdomain flag, path, secure flag, expiry,
    // name and value. An expiry of 0 makes it a session cookie, so the file does not age. Readers
    // such as Python's want the first line to recognise the format.
    file.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\treelsift_member\tyes\n");
    return path;
}

// A browser profile `folder`/`browser` whose own store holds that cookie.
QString writeMemberProfile(const QString &folder, const QString &browser)
{
    const QString profile = folder + QLatin1Char('/') + browser;
    QProcess store;
    // The script whose path is built in as REELSIFT_COOKIE_STORES writes the store in the layout
    // of the named browser. Its arguments are the browser, the profile folder, the host, the
    // cookie's name and its value.
    store.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(REELSIFT_COOKIE_STORES), browser, profile,
                                                     QStringLiteral("127.0.0.1"), QStringLiteral("reelsift_member"),
                                                     QStringLiteral("yes")});
    // The profile's path comes back only if the script ended with 0, so callers test for an empty
    // string before they put it into the settings.
    return store.waitForFinished(60000) && store.exitCode() == 0 ? profile : QString();
}

} // namespace

// Qt Test calls initTestCase once, then init, a case and cleanup for each private slot, and
// cleanupTestCase at the end. A slot with a twin ending in _data runs once for each of the twin's
// rows. One engine session serves the whole run, while each case or row gets a window and a
// download folder of its own.
class GuiTest : public QObject
{
    Q_OBJECT

private:
    // Each window is built on a reference to the session, so the session has to outlive them all.
    // cleanup drops the window after every case, and cleanupTestCase ends the session while its
    // log folder in m_work still exists.
    std::unique_ptr<EngineSession> m_session;
    QTemporaryDir m_work;
    // Cases replace the window to play a restart of the program. The new window is built before
    // the old one is destroyed, and every pointer taken from child() or downloads() beforehand is
    // dead afterwards and must be fetched again.
    std::unique_ptr<MainWindow> m_window;
    QString m_downloadFolder;

    // Built from scratch at each call; nothing is read from the stored settings, so a case that
    // wants a stored value has to copy it over from loadSettings(). Fields not set here keep their
    // defaults. The destination is the folder that init made, so call it from init onwards.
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

    // Searches below the current window by object name and type. A renamed widget, or one of
    // another type, gives a null pointer, and the warning names it before the caller uses it.
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }

    // Types the address and presses Enter, as a user does, and waits for the answer.
    bool findAt(const QString &url, int timeoutMs = kFindTimeoutMs)
    {
        // The spy has to exist before the keys are sent. A refused address ends the find inside
        // the Return key, and wait() would not see a signal that has already come, so the spy's
        // list is asked first.
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        auto *address = child<QLineEdit>("address");
        // Keys are inserted at the cursor, so an address left over from the find before would be
        // joined to the new one.
        address->clear();
        QTest::keyClicks(address, url);
        QTest::keyClick(address, Qt::Key_Return);
        // A find that cannot start ends at once.
        return !found.isEmpty() || found.wait(timeoutMs);
    }

    // The message is the single line in which finds, downloads and lists all report, so a later
    // event can replace it. Tests read it right after the step that they check.
    QString message() const { return child<QLabel>("message")->text(); }

    // Without a name, the one that the window proposed stays in the field. The new item comes back
    // only when the click added just one; a refusal or a click on several videos gives null, and
    // message() then tells the reason.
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
        // A small download may be done before this call, when its signal has already gone by, so
        // the state is asked first. True means that the download ended, in whatever state; callers
        // check state() and reason() themselves.
        return item->state() == DownloadItem::State::Done || ended.wait(kDownloadTimeoutMs);
    }

    // Waits until `item` has written at least `bytes`.
    static bool waitForBytes(DownloadItem *item, qint64 bytes)
    {
        QElapsedTimer clock;
        clock.start();
        // qWait keeps the event loop turning, without which the item would hear nothing of its
        // progress. The loop also ends when the item stops being active, and the byte count alone
        // decides the result, so a download that finished early with enough bytes still counts.
        while (item->bytes() < bytes && item->isActive() && clock.elapsed() < kDownloadTimeoutMs)
            QTest::qWait(100);
        return item->bytes() >= bytes;
    }

    // Selects the line of `item` with a click, as a user does.
    void selectDownload(DownloadItem *item) const
    {
        // The line is brought into view before the click, because visualRect() of a line scrolled
        // away lies outside the viewport and the click would miss it. `item` must be among the
        // lines that the search leaves in the table.
        QTableView *view = m_window->downloads()->view();
        const QModelIndex index = m_window->downloads()->indexOf(item);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }

    QAction *downloadAction(const char *name) const
    {
        // Found by object name below the download list; an unknown name gives null.
        return m_window->downloads()->findChild<QAction *>(QLatin1String(name));
    }

    // Selects `item` and takes the list's action `name` on it, as its
    // toolbar button, menu entry or shortcut does.
    void actOn(DownloadItem *item, const char *name) const
    {
        // The selection comes first, since an action takes the selected lines and is enabled or
        // disabled by them. If the action is not enabled, it is not triggered: the failed check
        // leaves this helper and the case goes on as failed.
        selectDownload(item);
        QAction *action = downloadAction(name);
        QVERIFY(action && action->isEnabled());
        action->trigger();
    }

    QString downloadCell(DownloadItem *item, int column, int role = Qt::DisplayRole) const
    {
        // Reads through the index that the view itself uses, so the text is the one on the screen.
        // With ToolTipRole the same path gives the cell's tool tip.
        return m_window->downloads()->indexOf(item, column).data(role).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // A failure here ends the run before any case, which is clearer than dozens of finds that
        // fail because no server answers.
        QVERIFY2(!site().isEmpty(), "the test site is not running");
        // The settings of this run stay in its own folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_work.path() + QStringLiteral("/config")));
        // Set before the session and the first window exist, so whatever asks for the data folder
        // in this run is sent to m_work.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_work.path() + QStringLiteral("/data")));
        // The copy of descriptor 2 is made before the session turns the original into the
        // library's log, so it still leads to the real standard error.
        m_session = std::make_unique<EngineSession>(m_work.path() + QStringLiteral("/log/"), ::dup(STDERR_FILENO));
    }

    void init()
    {
        // Named after the test function. The rows of one function share the path, which is why
        // cleanup empties it after each row.
        m_downloadFolder = m_work.path() + QStringLiteral("/downloads/%1/").arg(QLatin1String(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(m_downloadFolder));
        // The settings are built after the folder is known and made, because they carry it as the
        // destination. The window is then shown and exposed, since later clicks are sent to places
        // inside it.
        m_window = std::make_unique<MainWindow>(*m_session, settings());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        if (m_window) {
            // stopAll() only asks. The check below keeps the loop turning until no download is
            // active, so that none still writes into the folder that is removed at the end.
            m_window->downloads()->stopAll();
            QTRY_COMPARE_WITH_TIMEOUT(m_window->downloads()->activeCount(), 0, 30000);
        }
        // The window goes before its files do: both the download folder and the folder of the
        // downloads database are removed only after the object that uses them is gone.
        m_window.reset();
        QDir(m_downloadFolder).removeRecursively();
        // Each case starts with no downloads kept.
        QDir(QFileInfo(downloadsDatabaseFile()).absolutePath()).removeRecursively();
    }

    // Comes after the last cleanup, so no window refers to the session any more.
    void cleanupTestCase() { m_session.reset(); }

    void findShowsTheVideoWithItsThumbnail()
    {
        QVERIFY(findAt(page("html5")));
        auto *videos = child<QListWidget>("videos");
        QCOMPARE(videos->count(), 1);
        // The list may add a number after the title, so the text is only required to begin with
        // it.
        QVERIFY2(videos->item(0)->text().startsWith(siteText("html5_title")), qPrintable(videos->item(0)->text()));
        // The picture is read after the list shows.
        QTRY_VERIFY(!videos->item(0)->icon().isNull());
        // Asked for at the size the list draws, so the icon must really give a picture there.
        const QPixmap picture = videos->item(0)->icon().pixmap(videos->iconSize());
        QVERIFY(!picture.isNull());
        // The path in the record has to name a file that decodes; an icon from some other source
        // would not show that the thumbnail was stored.
        QVERIFY(!QImage(m_window->records().first().thumbnailPath).isNull());

        auto *renditions = child<QTableWidget>("renditions");
        QCOMPARE(renditions->rowCount(), m_window->records().first().formats.size());
        QVERIFY(renditions->rowCount() > 0);
        // This page's video is one file with picture and sound together, so one row is the whole
        // choice. A pair of streams preselects two rows, as pairIsMergedIntoOneFile shows.
        QCOMPARE(renditions->selectionModel()->selectedRows().size(), 1);
        // An item's text is the title, a line break and the duration. section(0, 0) takes the part
        // before the break, and the default name template makes that the proposed file name.
        QCOMPARE(child<QLineEdit>("fileName")->text(), videos->item(0)->text().section(QLatin1Char('\n'), 0, 0));
        saveScreenshot(m_window.get(), "gui-after-find.png");
    }

    void findShowsPlaylistEntriesWithoutPrefix()
    {
        // A link dropped on the window is found as a typed one is.
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        // The mime data must outlive both events, which hold only a pointer to it.
        QMimeData link;
        link.setUrls({QUrl(page("two_videos"))});
        const QPoint at = m_window->rect().center();
        // A drop is offered to a window only if it accepted the drag on entering. The events are
        // sent by hand here, so that acceptance is checked on its own before the drop follows.
        QDragEnterEvent enter(at, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &drop);
        // The dropped address goes into the field too, and the find that it started is still
        // running at this point; its result is awaited below.
        QCOMPARE(child<QLineEdit>("address")->text(), page("two_videos"));
        QVERIFY(found.wait(kFindTimeoutMs));
        auto *videos = child<QListWidget>("videos");
        QCOMPARE(videos->count(), 2);
        for (int n = 0; n < 2; ++n) {
            // The engine numbers the videos of a page from 1 while the rows count from 0, so row 0
            // must show "TITLE (1)" and nothing in front of it.
            const QString title = QStringLiteral("%1 (%2)").arg(siteText("two_videos_title")).arg(n + 1);
            QCOMPARE(videos->item(n)->text().section(QLatin1Char('\n'), 0, 0), title);
            // These entries come without a picture: the row shows none.
            QVERIFY(m_window->records().at(n).thumbnailPath.isEmpty());
            QVERIFY(videos->item(n)->icon().isNull());
        }
    }

    void findShowsDurations_data()
    {
        // One page whose playlist gives a length and one that gives none; a missing duration has
        // to be said in words and not shown as 0:00:00.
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
        // Everything behind the first line break is the duration, so a title that had brought a
        // break of its own would fail here as well.
        QCOMPARE(videos->item(0)->text().section(QLatin1Char('\n'), 1), duration);
    }

    void failuresShowInWords_data()
    {
        // The first two rows reach the server and fail there or on what it sent. The last three
        // are refused as addresses before a job starts, a difference that the test reads from the
        // words.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("words");
        QTest::newRow("no video") << page("cannot") << QStringLiteral("No video found at ");
        QTest::newRow("missing page") << page("missing_page") << QStringLiteral("the server answered HTTP 404");
        QTest::newRow("no scheme") << QStringLiteral("htp:/nonsense") << QStringLiteral("is not a web address");
        QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd") << QStringLiteral("is not a web address");
        QTest::newRow("two words") << QStringLiteral("some words") << QStringLiteral("is not a web address");
    }

    void failuresShowInWords()
    {
        QFETCH(QString, url);
        QFETCH(QString, words);
        // After a find that showed renditions: nothing of them stays.
        QVERIFY(findAt(page("html5")));
        // True although nothing is found: findAt reports that the find ended, and a refused
        // address ends it at once.
        QVERIFY(findAt(url));
        // The list, the rows, the columns, the button and the name field are checked one by one,
        // because a leftover of the first find would let the user download the old video under the
        // new address.
        QCOMPARE(child<QListWidget>("videos")->count(), 0);
        QCOMPARE(child<QTableWidget>("renditions")->rowCount(), 0);
        QCOMPARE(child<QTableWidget>("renditions")->columnCount(), 0);
        QVERIFY2(message().contains(words), qPrintable(message()));
        // Words that end in "web address" mark the rows that were refused without a job. The
        // others ran in the library, so the message must also name the log in which the details
        // stand.
        if (!words.endsWith(QLatin1String("web address")))
            QVERIFY2(message().contains(m_session->logFile()), qPrintable(message()));
        QVERIFY(!child<QPushButton>("download")->isEnabled());
        QVERIFY(child<QLineEdit>("fileName")->text().isEmpty());
        // The whole message, wrapped, its log path selectable, in the window.
        auto *error = child<QLabel>("findError");
        QVERIFY(error->isVisible() && error->wordWrap());
        QCOMPARE(error->text(), message());
        QVERIFY(error->textInteractionFlags() & Qt::TextSelectableByMouse);
        // A long log path must wrap inside the window and not stretch it.
        QVERIFY(error->width() <= m_window->width());
        // The error belongs to the last find alone; a find that succeeds has to hide it again.
        QVERIFY(findAt(page("html5")));
        QVERIFY(!error->isVisible());
    }

    // A find shows that it runs and can be cancelled; the window is ready
    // for the next at once.
    void findCanBeCancelled()
    {
        // Declared before the server so that it outlives the server's callback, which reads it. It
        // is atomic because the test sets it while the callback is looping.
        std::atomic<bool> release{false};
        PageServer server({{QByteArrayLiteral("/hangs.html"),
                            PageServer::answer("200 OK", "text/html", "<html><body>late</body></html>")}},
                          [&release](const QByteArray &) {
                              // Holds the answer back for at most 300 x 100 ms = 30 s, and for no
                              // longer than the test needs once `release` is set.
                              for (int n = 0; n < 300 && !release; ++n)
                                  QThread::msleep(100);
                          });
        auto *busy = child<QProgressBar>("findBusy");
        auto *cancel = child<QPushButton>("cancelFind");
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        m_window->find(server.url(QStringLiteral("/hangs.html")));
        // Checked right after find() returns, with no event loop in between: the busy display has
        // to come with the start and not with the first answer.
        QVERIFY(busy->isVisible() && cancel->isVisible() && !child<QPushButton>("find")->isVisible());
        // Long enough to show that the find is waiting for the server and did not end on its own
        // before the click.
        QTest::qWait(300);
        QVERIFY(found.isEmpty());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The signal must have come inside the click, once. The server still holds its answer
        // back, so the window cannot have waited for the job to end.
        QCOMPARE(found.size(), 1);
        QVERIFY(!busy->isVisible() && !cancel->isVisible() && child<QPushButton>("find")->isVisible());
        QCOMPARE(message(), QStringLiteral("The find was cancelled"));
        // Lets the server finish the old answer, so that it does not stay in its loop during the
        // next find.
        release = true;
        QVERIFY(findAt(page("html5")));
        QCOMPARE(child<QListWidget>("videos")->count(), 1);
    }

    // The address field has the focus at start; an address on the clipboard
    // is offered and found only when the user takes the offer.
    void clipboardAddressIsOffered()
    {
        // Qt reports a focus widget only for the active window, so the window must be active
        // before the focus is asked for.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("address"));
        auto *offer = child<QPushButton>("clipboardOffer");
        // Blanks and a line break often come along with a copied address; the offer has to
        // recognise the address without them.
        QGuiApplication::clipboard()->setText(QStringLiteral("  ") + page("html5") + QStringLiteral("\n"));
        QTRY_VERIFY(offer->isVisible());
        QVERIFY2(offer->text().contains(page("html5")), qPrintable(offer->text()));
        // Gives an unasked find the time to show itself; the list must still be empty afterwards.
        QTest::qWait(200);
        QCOMPARE(child<QListWidget>("videos")->count(), 0);
        // Set up after the wait above, so it counts only the find that the click starts.
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        QTest::mouseClick(offer, Qt::LeftButton);
        QVERIFY(found.wait(kFindTimeoutMs));
        QCOMPARE(child<QListWidget>("videos")->count(), 1);
        QCOMPARE(child<QLineEdit>("address")->text(), page("html5"));
        QVERIFY(!offer->isVisible()); // it is in the field now
        for (const QString &text : {QStringLiteral("not an address"), QStringLiteral("file:///etc/passwd")}) {
            QGuiApplication::clipboard()->setText(text);
            QTRY_VERIFY(!offer->isVisible());
        }
    }

    // The rendition table says what each rendition is in plain words: its
    // frame height or audio, the frame as width by height, sizes not given.
    void renditionTableSpeaksPlainly()
    {
        QVERIFY(findAt(page("dash")));
        auto *table = child<QTableWidget>("renditions");
        QStringList qualities, frames;
        for (int row = 0; row < table->rowCount(); ++row) {
            // The chosen rows carry a check mark and a blank in front of the quality. It is taken
            // off so that the word compares alike whether the row is chosen or not.
            qualities << table->item(row, 0)->text().remove(QStringLiteral("\u2713 "));
            frames << table->item(row, 4)->text();
        }
        // The order of the rows is left open; what counts is that both heights and the audio
        // stream are named in this form.
        QVERIFY2(qualities.contains(QStringLiteral("240p")) && qualities.contains(QStringLiteral("120p"))
                     && qualities.contains(QStringLiteral("audio")),
                 qPrintable(qualities.join(QLatin1Char(','))));
        QVERIFY2(frames.contains(QStringLiteral("320 \u00d7 240")), qPrintable(frames.join(QLatin1Char(','))));
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("Frame"));
        // This page says nothing of its video's height or size, so the first row shows how the
        // table words what it does not know.
        QVERIFY(findAt(page("html5")));
        QCOMPARE(table->item(0, 0)->text().remove(QStringLiteral("\u2713 ")), QStringLiteral("not given"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("not given"));
    }

    void pairIsMergedIntoOneFile()
    {
        QVERIFY(findAt(page("dash")));
        auto *renditions = child<QTableWidget>("renditions");
        QCOMPARE(renditions->selectionModel()->selectedRows().size(), 2); // the chosen pair, preselected

        DownloadItem *item = clickDownload(QStringLiteral("Pair"));
        QVERIFY(item);
        QList<DownloadItem::State> states;
        // Merging may last a moment only and would be missed by looking at state() from time to
        // time. Each change is noted instead, and a repeat of the state before is left out, since
        // changed() comes for progress too.
        connect(item, &DownloadItem::changed, this, [&states, item] {
            if (states.isEmpty() || states.last() != item->state())
                states << item->state();
        });
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Done);
        QVERIFY(states.contains(DownloadItem::State::Merging));
        QCOMPARE(item->resultFile(), m_downloadFolder + QStringLiteral("Pair.mp4"));
        // Sorted because either stream may come first in the file; the comparison is about having
        // one of each.
        QStringList types = streamTypes(item->resultFile());
        types.sort();
        QCOMPARE(types, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));
        // The merged file has to be the only one left, so the two streams' own files were removed
        // after the merge.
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
        // The address is taken from the item's request and not from the page, so the comparison is
        // with the rendition that was really downloaded.
        const QString served = servedFile(item->request().rendition.video.Url);
        QCOMPARE(sha256(item->resultFile()), sha256(served));
        // The count on display must be the file's size, not merely 100 percent of some estimate.
        QCOMPARE(item->bytes(), QFileInfo(served).size());
    }

    // A record with a second name would make the download write into the
    // other file: the library leaves both alone, and the row says why.
    // A preset picks for the video what `reelsift get --quality` or
    // `--audio` would: the largest frame up to the height with the best
    // audio merged in, or the best audio made into the format's file.
    void presetsPickTheDownload_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("codecs");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("kbps"); // the settings' audio bit rate; 0: the default
        // The site's frames are 120 and 240 high. A limit of 180 rules out 240 and leaves 160x120,
        // while 240 still allows the frame of just that height. The codecs are listed in
        // alphabetical order, as the test sorts what it finds.
        QTest::newRow("180p") << QStringLiteral("180") << QStringLiteral("Preset.mp4")
                              << QStringList{QStringLiteral("aac"), QStringLiteral("h264")} << QStringLiteral("160x120")
                              << 0;
        QTest::newRow("240p") << QStringLiteral("240") << QStringLiteral("Preset.mp4")
                              << QStringList{QStringLiteral("aac"), QStringLiteral("h264")} << QStringLiteral("320x240")
                              << 0;
        QTest::newRow("audio as it is") << QStringLiteral("audio-keep") << QStringLiteral("Preset.m4a")
                                        << QStringList{QStringLiteral("aac")} << QString() << 0;
        QTest::newRow("audio m4a") << QStringLiteral("audio-m4a") << QStringLiteral("Preset.m4a")
                                   << QStringList{QStringLiteral("aac")} << QString() << 0;
        QTest::newRow("audio mp3") << QStringLiteral("audio-mp3") << QStringLiteral("Preset.mp3")
                                   << QStringList{QStringLiteral("mp3")} << QString() << 0;
        // The same preset as the row before with a bit rate set, so the difference in the file can
        // come only from the settings.
        QTest::newRow("audio mp3 at 64 kbit/s") << QStringLiteral("audio-mp3") << QStringLiteral("Preset.mp3")
                                                << QStringList{QStringLiteral("mp3")} << QString() << 64;
    }

    void presetsPickTheDownload()
    {
        QFETCH(QString, preset);
        QFETCH(QString, file);
        QFETCH(QStringList, codecs);
        QFETCH(QString, frame);
        QFETCH(int, kbps);
        if (kbps > 0) {
            // The bit rate as the settings dialog keeps it.
            SettingsDialog dialog(settings());
            // Goes through the dialog's own field and accept(), so that the path from the spin box
            // to the converted file is covered, and then replaces the window by one with these
            // settings.
            dialog.findChild<QSpinBox *>(QStringLiteral("audioKbps"))->setValue(kbps);
            dialog.accept();
            QCOMPARE(dialog.settings().audioKbps, kbps);
            m_window = std::make_unique<MainWindow>(*m_session, dialog.settings());
            m_window->show();
        }
        QVERIFY(findAt(page("dash")));
        auto *quality = child<QComboBox>("quality");
        QCOMPARE(quality->currentData().toString(), QStringLiteral("best"));
        // findData() gives -1 for an unknown preset, and setCurrentIndex(-1) would silently clear
        // the box, so the index is checked first.
        QVERIFY(quality->findData(preset) >= 0);
        quality->setCurrentIndex(quality->findData(preset));
        // The table shows the preset's pick, and the box keeps the preset.
        const std::optional<Rendition> shown =
            selectedRendition(child<QTableWidget>("renditions"), m_window->records().first());
        // Choosing a preset moves the selection in the table. That must not be taken for a click
        // by the user, which would switch the box over to the table's own entry.
        QCOMPARE(quality->currentData().toString(), preset);
        DownloadItem *item = clickDownload(QStringLiteral("Preset"));
        QVERIFY2(item, qPrintable(message()));
        QVERIFY(shown);
        // What the table showed before the click and what the download asks for have to agree, in
        // the video's address and in whether an audio stream is merged in.
        QCOMPARE(shown->video.Url, item->request().rendition.video.Url);
        QCOMPARE(bool(shown->audio), bool(item->request().rendition.audio));
        QVERIFY(waitForEnd(item));
        QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
        QCOMPARE(item->resultFile(), m_downloadFolder + file);
        // Nothing but the result may be left: for the converted presets, the stream that was
        // fetched first is gone as well.
        QCOMPARE(QDir(m_downloadFolder).entryList(QDir::Files), QStringList{file});
        QStringList found = streamCodecs(item->resultFile());
        found.sort();
        QCOMPARE(found, codecs);
        // Empty on both sides for the audio presets, as ffprobe finds no video stream there.
        QCOMPARE(videoFrame(item->resultFile()), frame);
        QVERIFY(message().contains(item->resultFile()));
        if (kbps > 0) {
            const QJsonObject stream = probeFile(item->resultFile()).value(QStringLiteral("streams")).toArray().at(0).toObject();
            // ffprobe gives the rate in bits per second and as a string, so 64 kbit/s must read
            // "64000".
            QCOMPARE(stream.value(QStringLiteral("bit_rate")).toString(), QString::number(kbps * 1000));
        }
    }

    // The Quality box keeps its last choice for the next window; selecting
    // a rendition in the table makes the table the choice.
    void qualityChoiceIsRemembered()
    {
        auto *quality = child<QComboBox>("quality");
        quality->setCurrentIndex(quality->findData(QStringLiteral("audio-opus")));
        // The choice is stored as soon as the box changes, not when the window closes.
        QCOMPARE(loadSettings().qualityPreset, QStringLiteral("audio-opus"));
        GuiSettings next = settings();
        // settings() does not read what is stored, so the one field under test is carried over by
        // hand into the next window.
        next.qualityPreset = loadSettings().qualityPreset;
        m_window = std::make_unique<MainWindow>(*m_session, next);
        m_window->show();
        QCOMPARE(child<QComboBox>("quality")->currentText(), QStringLiteral("Audio (Opus)"));

        QVERIFY(findAt(page("dash")));
        // A find fills the table and selects rows in it; the remembered preset has to survive
        // that.
        QCOMPARE(child<QComboBox>("quality")->currentData().toString(), QStringLiteral("audio-opus"));
        auto *renditions = child<QTableWidget>("renditions");
        // The table is behind Details, shown once asked for and from then on.
        QVERIFY(!renditions->isVisible());
        QTest::mouseClick(child<QPushButton>("details"), Qt::LeftButton);
        QVERIFY(renditions->isVisible());
        QVERIFY(loadSettings().showDetails);
        // The click goes to the viewport, because visualItemRect() counts from there. Only a
        // visible table can be clicked, hence the Details button before it.
        QTest::mouseClick(renditions->viewport(), Qt::LeftButton, Qt::NoModifier,
                          renditions->visualItemRect(renditions->item(0, 0)).center());
        QCOMPARE(renditions->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(child<QComboBox>("quality")->currentText(), QStringLiteral("Rendition in Details"));
        QCOMPARE(loadSettings().qualityPreset, QStringLiteral("table"));
        DownloadItem *item = clickDownload(QStringLiteral("Row"));
        QVERIFY(item);
        // Row 0 of the table is the first format of the record, so a download of that row asks for
        // just this address.
        QCOMPARE(item->request().rendition.video.Url, m_window->records().first().formats.first().Url);
        // The Opus conversion belonged to the preset. Once a row is the choice, the file has to
        // stay as it is served.
        QVERIFY(!item->request().finish.audio);

        // A stored choice the program does not know is the best.
        QSettings().setValue(QStringLiteral("qualityPreset"), QStringLiteral("4320"));
        QCOMPARE(loadSettings().qualityPreset, QStringLiteral("best"));
    }

    // A video's subtitles show as languages to tick; the ticked ones are
    // saved beside the file as the site serves them, the others not. A
    // video without subtitles shows no list.
    void tickedSubtitlesAreSaved_data()
    {
        QTest::addColumn<QStringList>("ticked");
        // One language, both, and none. The last row shows that a list with nothing ticked does
        // not save a file.
        QTest::newRow("de") << QStringList{QStringLiteral("de")};
        QTest::newRow("en and de") << QStringList{QStringLiteral("en"), QStringLiteral("de")};
        QTest::newRow("none") << QStringList();
    }

    void tickedSubtitlesAreSaved()
    {
        QFETCH(QStringList, ticked);
        auto *list = child<QListWidget>("subtitles");
        // A find of a page without subtitles comes first, so that the list is seen to appear with
        // the second page and not to have been there all along.
        QVERIFY(findAt(page("dash")));
        QVERIFY(!list->isVisible());
        QVERIFY(findAt(page("subtitles")));
        QVERIFY(list->isVisible());
        QStringList languages;
        for (int n = 0; n < list->count(); ++n) {
            QListWidgetItem *item = list->item(n);
            // Subtitles are saved only on request, so each language starts without its tick.
            QCOMPARE(item->checkState(), Qt::Unchecked);
            // The language code is kept as the item's data; the text shown to the user may be
            // worded otherwise.
            const QString language = item->data(Qt::UserRole).toString();
            languages << language;
            if (ticked.contains(language))
                item->setCheckState(Qt::Checked);
        }
        QCOMPARE(languages, (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
        // One row is enough for the picture, and the one with a single tick shows both states of
        // the box.
        if (ticked.size() == 1)
            saveScreenshot(m_window.get(), "gui-subtitles.png");
        DownloadItem *item = clickDownload(QStringLiteral("Clip"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
        QStringList expected{QFileInfo(item->resultFile()).fileName()};
        for (const QString &language : ticked) {
            // The code goes between name and suffix, so German subtitles for Clip.mp4 are saved as
            // Clip.de.vtt.
            const QString file = m_downloadFolder + QStringLiteral("Clip.%1.vtt").arg(language);
            QCOMPARE(sha256(file), sha256(siteText("www") + QStringLiteral("/subtitles/%1.vtt").arg(language)));
            expected << QFileInfo(file).fileName();
        }
        expected.sort();
        // The whole folder is compared with the expected names, which also proves that a language
        // without a tick was not saved.
        QCOMPARE(QDir(m_downloadFolder).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(item->subtitleFiles().size(), ticked.size());
        QVERIFY(item->warnings().isEmpty());
        for (const QString &file : item->subtitleFiles())
            QVERIFY2(message().contains(file), qPrintable(message()));
    }

    // The two boxes put the ticked subtitles, and the title and the poster
    // as cover, into the file; they keep their state for the next window.
    // The subtitle files stay beside it.
    void embeddedSubtitlesAndMetadata_data()
    {
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<bool>("subtitles");
        QTest::addColumn<bool>("metadata");
        // Each box alone and both together. The html5 row needs no subtitles page but a poster,
        // which is what becomes the cover.
        QTest::newRow("subtitles") << QStringLiteral("subtitles") << true << false;
        QTest::newRow("title and cover") << QStringLiteral("html5") << false << true;
        QTest::newRow("both") << QStringLiteral("subtitles") << true << true;
    }

    void embeddedSubtitlesAndMetadata()
    {
        QFETCH(QString, pageKey);
        QFETCH(bool, subtitles);
        QFETCH(bool, metadata);
        QVERIFY(findAt(page(qPrintable(pageKey))));
        auto *list = child<QListWidget>("subtitles");
        // On the html5 page the list is empty and the loop does nothing.
        for (int n = 0; n < list->count(); ++n)
            list->item(n)->setCheckState(Qt::Checked);
        child<QCheckBox>("embedSubtitles")->setChecked(subtitles);
        child<QCheckBox>("embedMetadata")->setChecked(metadata);
        // Both boxes are stored at the click, like the Quality box; the window made at the end of
        // the test depends on it.
        QCOMPARE(loadSettings().embedSubtitles, subtitles);
        QCOMPARE(loadSettings().embedMetadata, metadata);
        DownloadItem *item = clickDownload(QStringLiteral("Embedded"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
        QCOMPARE(item->resultFile(), m_downloadFolder + QStringLiteral("Embedded.mp4"));
        const QJsonObject probe = probeFile(item->resultFile());
        QStringList languages;
        int covers = 0;
        // Subtitle streams give their language tag in stream order. attached_pic is 1 for a cover
        // and 0 for other streams, so the sum is the number of covers.
        for (const QJsonValue &value : probe.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("subtitle"))
                languages << stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
            covers += stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt();
        }
        // The file uses codes of three letters where the list has two: de becomes deu and en
        // becomes eng.
        QCOMPARE(languages, (subtitles ? QStringList{QStringLiteral("deu"), QStringLiteral("eng")} : QStringList()));
        // The subtitles page has no poster to be a cover.
        QCOMPARE(covers, metadata && pageKey == QLatin1String("html5") ? 1 : 0);
        const QString title = probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject()
                                  .value(QStringLiteral("title")).toString();
        // Without the metadata box the file has no title tag, and the chain of value() ends in an
        // empty string.
        QCOMPARE(title, metadata ? m_window->records().first().title : QString());
        QStringList files = QDir(m_downloadFolder).entryList(QDir::Files, QDir::Name);
        // Embedding does not replace the saved subtitles: the video and each subtitle file are
        // there, and nothing else such as a poster fetched for the cover.
        QCOMPARE(files.size(), 1 + item->subtitleFiles().size());
        QCOMPARE(item->subtitleFiles().size(), pageKey == QLatin1String("subtitles") ? 2 : 0);

        // Built from the stored settings and not from settings(), since the stored state of the
        // two boxes is what is checked.
        m_window = std::make_unique<MainWindow>(*m_session, loadSettings());
        QCOMPARE(child<QCheckBox>("embedSubtitles")->isChecked(), subtitles);
        QCOMPARE(child<QCheckBox>("embedMetadata")->isChecked(), metadata);
    }

    // Several videos selected show their languages once each; every video
    // gets the ticked ones it has.
    void severalVideosGetTheirSubtitles()
    {
        m_window->downloads()->setParallel(2);
        QVERIFY(findAt(page("subtitled_two")));
        auto *videos = child<QListWidget>("videos");
        QCOMPARE(videos->count(), 2);
        auto *list = child<QListWidget>("subtitles");
        // Reads the list afresh at each call, because a change in the selected videos fills it
        // again.
        const auto languages = [list] {
            QStringList shown;
            for (int n = 0; n < list->count(); ++n)
                shown << list->item(n)->data(Qt::UserRole).toString();
            return shown;
        };
        QCOMPARE(languages(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
        QTest::mouseClick(child<QPushButton>("selectAll"), Qt::LeftButton);
        // The first video alone gave de and en; the second adds fr. A language that both have must
        // show once.
        QCOMPARE(languages(), (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr")}));
        for (int n = 0; n < list->count(); ++n) {
            if (list->item(n)->data(Qt::UserRole).toString() != QLatin1String("de"))
                list->item(n)->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(child<QPushButton>("download"), Qt::LeftButton);
        const QList<DownloadItem *> items = m_window->downloads()->items();
        QCOMPARE(items.size(), 2);
        // With en and fr ticked, the first video has only en of them. The second has both, and its
        // missing or present de does not matter, as de was left without a tick.
        const QList<QStringList> expected{{QStringLiteral("en")}, {QStringLiteral("en"), QStringLiteral("fr")}};
        for (int n = 0; n < 2; ++n) {
            DownloadItem *item = items.at(n);
            QVERIFY(waitForEnd(item));
            QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
            QStringList written;
            for (const QString &language : expected.at(n)) {
                // Each video's subtitles follow the name of its own download, so the two English
                // files do not collide.
                const QString file = m_downloadFolder + item->request().name + QStringLiteral(".%1.vtt").arg(language);
                QCOMPARE(sha256(file), sha256(siteText("www") + QStringLiteral("/subtitles/%1.vtt").arg(language)));
                written << file;
            }
            QCOMPARE(item->subtitleFiles(), written);
        }
        // Two videos, one subtitle file for the first and two for the second: five files in all.
        QCOMPARE(QDir(m_downloadFolder).entryList(QDir::Files).size(), 2 + 3);
    }

    // The settings' template names every download, refused when it would
    // leave the folder; the one video's name follows the Quality box's pick
    // until the user edits it.
    void templateNamesTheDownloads()
    {
        SettingsDialog dialog(settings());
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("nameTemplate"));
        QCOMPARE(field->text(), QStringLiteral("{title}"));
        // A path that climbs out of the folder, a field that does not exist and an empty template:
        // each has to be refused with a message about the template.
        for (const QString &bad : {QStringLiteral("../{title}"), QStringLiteral("{nope}"), QString()}) {
            field->setText(bad);
            dialog.accept();
            // A dialog starts out with Rejected as its result, and a refused accept() must leave
            // it so.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY2(dialog.findChild<QLabel *>(QStringLiteral("error"))->text().startsWith(
                         QStringLiteral("The file-name template")),
                     qPrintable(bad));
        }
        field->setText(QStringLiteral("{entry}-{title}-{height}p.{ext}"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        m_window = std::make_unique<MainWindow>(*m_session, dialog.settings());
        m_window->show();

        QVERIFY(findAt(page("dash")));
        auto *fileName = child<QLineEdit>("fileName");
        auto *quality = child<QComboBox>("quality");
        // For the 240 high frame, entry 0 and the title "manifest" give 0-manifest-240p. The
        // ".{ext}" at the template's end is not shown in the field; the download adds the suffix.
        QCOMPARE(fileName->text(), QStringLiteral("0-manifest-240p"));
        quality->setCurrentIndex(quality->findData(QStringLiteral("180")));
        // A limit of 180 picks the 120 high frame, and the name has to follow the pick, not the
        // limit.
        QCOMPARE(fileName->text(), QStringLiteral("0-manifest-120p"));
        // From here on the name is the user's, and going back to the best preset must not write
        // over it.
        fileName->setText(QStringLiteral("Mine"));
        quality->setCurrentIndex(quality->findData(kBestPreset));
        QCOMPARE(fileName->text(), QStringLiteral("Mine"));

        m_window->downloads()->setParallel(2);
        QVERIFY(findAt(page("two_videos")));
        QTest::mouseClick(child<QPushButton>("selectAll"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("download"), Qt::LeftButton);
        const QList<DownloadItem *> items = m_window->downloads()->items();
        QCOMPARE(items.size(), 2);
        for (int n = 0; n < 2; ++n) {
            // This page gives no height, so the field reads NA and the template's "p" follows it.
            // The first name is thus "0-TITLE (1)-NAp" before safeFileName replaces what a file
            // name cannot hold.
            QCOMPARE(items.at(n)->request().name, safeFileName(QStringLiteral("%1-%2 (%3)-NAp")
                                                                   .arg(n)
                                                                   .arg(siteText("two_videos_title"))
                                                                   .arg(n + 1)));
            QVERIFY(waitForEnd(items.at(n)));
            QCOMPARE(items.at(n)->resultFile(), m_downloadFolder + items.at(n)->request().name + QStringLiteral(".mp4"));
        }
    }

    // The program killed during a download leaves its queue consistent: the
    // next start shows the download stopped, Resume all continues it into
    // the same file, and once done it stays in the history until cleared.
    void keptDownloadsComeBackAfterAKill()
    {
        // The download runs in a process of its own, since killing it inside this one would end
        // the tests too.
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The copy of this process's environment takes along the XDG folders set in initTestCase,
        // so the probe keeps its downloads where the windows below look for them.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/window_probe"),
                    {page("large_slow"), m_downloadFolder, QStringLiteral("Killed")});
        QVERIFY(probe.waitForStarted(10000));
        // The probe prints its line once the download is under way. That is the signal to kill it;
        // a fixed wait could come too early or after the end.
        QVERIFY2(probe.waitForReadyRead(kDownloadTimeoutMs), "the probe never downloaded");
        QCOMPARE(probe.readLine().trimmed(), QByteArray("downloading"));
        ::kill(pid_t(probe.processId()), SIGKILL);
        // SIGKILL cannot be caught, so nothing was saved on the way out. Whatever the next start
        // finds was stored while the download ran.
        QVERIFY(probe.waitForFinished(10000));
        const QString partial = m_downloadFolder + QStringLiteral("Killed.unknown_video");
        // Enough is on disk for the resume to have something to continue.
        QVERIFY(QFileInfo(partial).size() > 256 * 1024);

        // Started twice before the resume: what the first start kept of the
        // killed run is what the second finds.
        QList<DownloadItem *> items;
        DownloadItem *item = nullptr;
        // The second round starts from what the first window stored, which must be the same
        // stopped download and not, say, a second entry or one without its size.
        for (int start = 0; start < 2; ++start) {
            m_window = std::make_unique<MainWindow>(*m_session, settings());
            m_window->show();
            QVERIFY2(m_window->downloads()->storeError().isEmpty(), qPrintable(m_window->downloads()->storeError()));
            items = m_window->downloads()->items();
            QCOMPARE(items.size(), 1);
            item = items.first();
            QCOMPARE(item->state(), DownloadItem::State::Stopped);
            QCOMPARE(item->request().name, QStringLiteral("Killed"));
            QCOMPARE(item->request().address, page("large_slow"));
            // The number of bytes has to match the file on disk, as the killed process could not
            // report its last count.
            QCOMPARE(item->bytes(), QFileInfo(partial).size());
            QCOMPARE(downloadCell(item, DownloadModel::Title), QStringLiteral("Killed.unknown_video"));
            QVERIFY(!downloadCell(item, DownloadModel::Size).isEmpty());
            QVERIFY(downloadCell(item, DownloadModel::State).startsWith(stateText(DownloadItem::State::Stopped)));
        }
        QVERIFY(downloadAction("resumeAll")->isEnabled());
        // `item` belongs to the window of the last round; those of the window before are gone.
        downloadAction("resumeAll")->trigger();
        QVERIFY(waitForEnd(item));
        QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
        // Continued in place: the resumed download ends in the partial file's own name and not in
        // a numbered one.
        QCOMPARE(item->resultFile(), partial);
        // The slow address serves the large file.
        QCOMPARE(sha256(partial), sha256(siteText("www") + QStringLiteral("/large/big.bin")));

        // Another start, now with a finished download in the store. It has to come back as Done,
        // with its file, and offer nothing to resume.
        m_window = std::make_unique<MainWindow>(*m_session, settings());
        m_window->show();
        items = m_window->downloads()->items();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->state(), DownloadItem::State::Done);
        QCOMPARE(items.first()->resultFile(), partial);
        QVERIFY(downloadAction("clearFinished")->isEnabled());
        downloadAction("clearFinished")->trigger();
        QVERIFY(m_window->downloads()->items().isEmpty());
        // Clearing the history takes the line away and leaves the user's file.
        QVERIFY(QFileInfo::exists(partial));
        // One more start shows that the entry was removed from the store and not just from the
        // table.
        m_window = std::make_unique<MainWindow>(*m_session, settings());
        QVERIFY(m_window->downloads()->items().isEmpty());
    }

    // One line a download; the actions take the selected lines; the search
    // keeps the lines it matches.
    void downloadListActsOnTheSelection()
    {
        QVERIFY(findAt(page("html5")));
        DownloadItem *first = clickDownload(QStringLiteral("First"));
        DownloadItem *second = clickDownload(QStringLiteral("Second"));
        QVERIFY(first && second && waitForEnd(first) && waitForEnd(second));
        DownloadList *list = m_window->downloads();
        QTableView *view = list->view();
        // A line of more than 48 pixels would mean that a download takes several lines of text.
        QVERIFY(view->rowHeight(0) <= 48);
        QCOMPARE(downloadCell(first, DownloadModel::Title), QStringLiteral("First.mp4"));
        QVERIFY(!downloadCell(first, DownloadModel::Size).isEmpty());

        actOn(second, "copyAddress");
        // The address copied is the video's page, which can be pasted into a find, and not the
        // address of the media file.
        QCOMPARE(QGuiApplication::clipboard()->text(), m_window->records().first().url);
        actOn(second, "downloadAgain");
        QCOMPARE(list->items().size(), 3);
        DownloadItem *again = list->items().last();
        // The first file still holds the name Second, so the repeat has to take the next free one
        // and leaves the earlier file alone.
        QCOMPARE(again->request().name, QStringLiteral("Second (1)"));
        QVERIFY(list->indexOf(again).isValid());
        QVERIFY(waitForEnd(again));
        QCOMPARE(again->resultFile(), m_downloadFolder + QStringLiteral("Second (1).mp4"));

        auto *search = list->findChild<QLineEdit *>(QStringLiteral("searchDownloads"));
        QTest::keyClicks(search, QStringLiteral("secon"));
        // "secon" matches Second.mp4 and Second (1).mp4 without regard to case. The count is that
        // of the view's model, which leaves out lines while items() keeps them.
        QCOMPARE(view->model()->rowCount(), 2);
        // indexOf() looks in the filtered table, so a line that the search hides has no valid
        // index.
        QVERIFY(!list->indexOf(first).isValid());
        search->clear();
        QCOMPARE(view->model()->rowCount(), 3);

        // Delete in the table removes the selected lines, not the files.
        selectDownload(first);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(list->items().size(), 2);
        QVERIFY(QFileInfo::exists(m_downloadFolder + QStringLiteral("First.mp4")));
        downloadAction("clearFinished")->trigger();
        QVERIFY(list->items().isEmpty());
        // With no finished download left there is nothing for the action to do.
        QVERIFY(!downloadAction("clearFinished")->isEnabled());
    }

    // The window can be used with the keyboard alone: typing the address,
    // Tab through every part in reading order, Space on Download, Delete
    // in the downloads; every control that takes the focus has a name.
    void keyboardOnlyUse()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("address"));
        QSignalSpy found(m_window.get(), &MainWindow::findFinished);
        // The keys go to whatever has the focus, not to a widget found by name, so the test fails
        // if the focus is not where a user would find it.
        QTest::keyClicks(QApplication::focusWidget(), page("html5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(found.wait(kFindTimeoutMs));
        QStringList reached;
        // Thirty presses bound the walk in case the table cannot be reached; each stop is noted by
        // its object name.
        for (int n = 0; n < 30 && !reached.contains(QStringLiteral("downloadTable")); ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        // The order is relative: other stops, such as spin boxes or unnamed parts, may lie between
        // these.
        const QStringList order{QStringLiteral("find"),     QStringLiteral("videos"),   QStringLiteral("selectAll"),
                                QStringLiteral("details"),  QStringLiteral("fileName"), QStringLiteral("quality"),
                                QStringLiteral("folder"),   QStringLiteral("download"), QStringLiteral("embedMetadata"),
                                QStringLiteral("searchDownloads"), QStringLiteral("downloadTable")};
        int last = -1;
        for (const QString &name : order) {
            const int at = reached.indexOf(name);
            // A name that was never reached has the index -1, which is not above `last` either, so
            // a missing stop fails like one in the wrong place.
            QVERIFY2(at > last, qPrintable(QStringLiteral("%1 not after the one before in %2").arg(name, reached.join(QLatin1Char(' ')))));
            last = at;
        }
        // Goes through the window's visible widgets that Tab can reach, so a control added later
        // is covered without a change here. Scroll bars are left out.
        for (QWidget *widget : m_window->findChildren<QWidget *>()) {
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus) || widget->inherits("QScrollBar"))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("%1 (%2) has no name").arg(widget->objectName(),
                                                                          QLatin1String(widget->metaObject()->className()))));
        }

        // Back to Download, Space, and the download's line, Delete.
        while (QApplication::focusWidget() != child<QPushButton>("download"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Space presses the button that has the focus, with the name and the quality that the find
        // proposed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_window->downloads()->items().size(), 1);
        DownloadItem *item = m_window->downloads()->items().first();
        QVERIFY(waitForEnd(item));
        QTableView *table = m_window->downloads()->view();
        // The focus is set directly, as the walk above has already shown that Tab gets here.
        table->setFocus();
        // The table's current line is the first; Space selects it.
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(m_window->downloads()->selectedItems(), QList<DownloadItem *>{item});
        QTest::keyClick(table, Qt::Key_Delete);
        QVERIFY(m_window->downloads()->items().isEmpty());
    }

    // A list of addresses, typed or read from a file, downloads every video
    // at each at the Quality box's choice; an address without videos is
    // named in the summary and does not stop the others.
    void listDownloadsEveryAddress()
    {
        const QString listFile = m_work.path() + QStringLiteral("/addresses.txt");
        QFile list(listFile);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The file holds a comment line, an empty line and an address with blanks around it, next
        // to a page with three videos and one that does not exist.
        list.write(QStringLiteral("# to watch\n%1\n\n   %2  \n%3\n")
                       .arg(page("html5"), page("three_videos"), page("missing_page"))
                       .toUtf8());
        // Closed before the dialog reads it, since the written text may still sit in the file's
        // buffer.
        list.close();
        BatchDialog dialog(QStringLiteral("where"), m_window.get());
        // Accepting an empty dialog comes first; it has to stay open with a reason instead of
        // starting a list of nothing.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("error"))->text(), QStringLiteral("The list holds no address."));
        // Comments and empty lines are dropped on reading and blanks are trimmed, so three lines
        // remain in the order of the file.
        dialog.openFile(listFile);
        QCOMPARE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("addresses"))->toPlainText().split(QLatin1Char('\n')),
                 (QStringList{page("html5"), page("three_videos"), page("missing_page")}));
        auto *languages = dialog.findChild<QLineEdit *>(QStringLiteral("subtitleLanguages"));
        // A text that is no list of language codes is refused in the dialog, before it could
        // become an option of a job.
        languages->setText(QStringLiteral("en;rm -rf"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        languages->setText(QStringLiteral("all"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.subtitleLanguages(), QStringList{QStringLiteral("all")});
        QVERIFY(m_window->findChild<QAction *>(QStringLiteral("downloadList")));

        m_window->downloads()->setParallel(4);
        QSignalSpy finished(m_window.get(), &MainWindow::listFinished);
        // The list's own message, as it stands when the list ends: a small
        // download may finish and take the status bar before the wait returns.
        QString atEnd;
        // Called inside the signal, so the message is copied before the event loop can go on to a
        // download that ends.
        connect(m_window.get(), &MainWindow::listFinished, this, [&] { atEnd = message(); });
        m_window->downloadList(dialog.addresses(), dialog.subtitleLanguages());
        QVERIFY(finished.wait(kFindTimeoutMs));
        // The finder lives only as long as the list is being worked through.
        QVERIFY(!m_window->batchFinder());
        const QList<DownloadItem *> items = m_window->downloads()->items();
        // One video from the first page and three from the second; the missing page adds none and
        // does not hold up the rest.
        QCOMPARE(items.size(), 4);
        QVERIFY2(atEnd.startsWith(QStringLiteral("List: 4 download(s) added; ")), qPrintable(atEnd));
        QVERIFY2(atEnd.contains(QStringLiteral("No video found at %1").arg(page("missing_page"))), qPrintable(atEnd));
        QVERIFY2(atEnd.contains(QStringLiteral("404")), qPrintable(atEnd));
        // What stays once the downloads' messages have taken the status bar.
        auto *failures = m_window->findChild<QMessageBox *>(QStringLiteral("listFailures"));
        // The box is there without blocking the test, so it is shown beside the window and not run
        // as a modal question.
        QVERIFY(failures && failures->isVisible());
        QVERIFY2(failures->text().contains(QStringLiteral("\n\nNo video found at %1").arg(page("missing_page"))),
                 qPrintable(failures->text()));
        QCOMPARE(failures->textFormat(), Qt::PlainText);
        // A set, so that two downloads with one name would leave it smaller than four.
        QSet<QString> names;
        for (DownloadItem *item : items) {
            QVERIFY(waitForEnd(item));
            QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
            QCOMPARE(sha256(item->resultFile()), sha256(servedFile(item->request().rendition.video.Url)));
            names << item->request().name;
        }
        QCOMPARE(names.size(), 4);
        const auto named = [&names](const char *titleKey) {
            // Names may carry a number behind the title, so they are counted by how they begin,
            // with the title put through the same replacement as the names.
            return std::count_if(names.cbegin(), names.cend(), [titleKey](const QString &name) {
                return name.startsWith(safeFileName(siteText(titleKey)));
            });
        };
        QCOMPARE(named("html5_title"), 1);
        QCOMPARE(named("three_videos_title"), 3);
        QCOMPARE(QDir(m_downloadFolder).entryList(QDir::Files).size(), 4);
    }

    void refusalShowsItsReason()
    {
        QVERIFY(findAt(page("html5")));
        // A partial file and its record are laid out by hand before the download starts, under the
        // name that the download will take.
        const QString file = m_downloadFolder + QStringLiteral("Linked.mp4");
        const QString other = m_work.path() + QStringLiteral("/other-record");
        const QByteArray otherBytes = QByteArrayLiteral("{\"url\": \"elsewhere\"}");
        QFile partial(file), record(other);
        QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write("partial") == 7);
        QVERIFY(record.open(QIODevice::WriteOnly) && record.write(otherBytes) == otherBytes.size());
        // Closed first, so that the bytes are on disk before the second name is made.
        partial.close();
        record.close();
        QVERIFY(QFile::exists(other) && ::link(QFile::encodeName(other).constData(),
                                                QFile::encodeName(downloadRecordFile(file)).constData()) == 0);
        DownloadItem *item = clickDownload(QStringLiteral("Linked"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Failed);
        // A hard link makes two names for one file, so writing the record would change `other`.
        // The reason has to name the record's path, as that is what the user must look at.
        QVERIFY2(item->reason().contains(downloadRecordFile(file) + QStringLiteral(" has other links")),
                 qPrintable(item->reason()));
        // Read through a new QFile, so the bytes come from the disk and show that the other file
        // was left alone.
        QFile reread(other);
        QVERIFY(reread.open(QIODevice::ReadOnly));
        QCOMPARE(reread.readAll(), otherBytes);
    }

    void stopThenResumeGivesTheWholeFile()
    {
        QVERIFY(findAt(page("large_slow")));
        DownloadItem *item = clickDownload(QStringLiteral("Slow"));
        QVERIFY(item);
        // A megabyte is enough for the kept part to be told from a fresh start.
        QVERIFY(waitForBytes(item, 1024 * 1024));
        actOn(item, "stop");
        // Stop is a request; the state changes when the library's job has ended, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Stopped, 20000);
        const qint64 kept = QFileInfo(item->resultFile()).size();
        QVERIFY(kept >= 1024 * 1024);
        selectDownload(item);
        QVERIFY(downloadAction("resume")->isEnabled());

        actOn(item, "resume");
        // Resume acts inside the call when a place is free, so no wait is needed before this
        // check.
        QCOMPARE(item->state(), DownloadItem::State::Downloading);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Done);
        // The slow and the fast address serve the same bytes, so the fast one's file is what the
        // joined parts are compared with.
        QCOMPARE(sha256(item->resultFile()), sha256(servedFile(page("large"))));

        QFile log(siteText("access_log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString ranged = QStringLiteral("GET %1 ").arg(siteText("large_slow"));
        bool resumedWithRange = false;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            // A matching hash alone could also come from a download that began again. A log line
            // for this path with a range and the answer 206, partial content, shows that the
            // server was asked for the rest.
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
        // Read directly after the clicks, before the loop turns: starting or queueing a download
        // happens inside the click.
        QCOMPARE(m_window->downloads()->activeCount(), parallel);
        // With one place the second download waits for the first; it has to start by itself once
        // the first ends, as nobody clicks again before waitForEnd(second).
        QCOMPARE(second->state(), parallel == 2 ? DownloadItem::State::Downloading : DownloadItem::State::Waiting);
        QVERIFY(downloadCell(second, DownloadModel::State).startsWith(stateText(second->state())));
        QVERIFY(waitForEnd(first));
        QVERIFY(waitForEnd(second));
        QCOMPARE(first->state(), DownloadItem::State::Done);
        QCOMPARE(second->state(), DownloadItem::State::Done);
        const QByteArray served = sha256(servedFile(first->request().rendition.video.Url));
        QCOMPARE(sha256(first->resultFile()), served);
        QCOMPARE(sha256(second->resultFile()), served);
        // Remove takes the row away and leaves the file.
        const QString kept = second->resultFile();
        // Taken on a finished download, so there is nothing to stop and the line can go.
        actOn(second, "remove");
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
        // The same measure as StillnessMeter: a tick every 20 ms, and the longest gap between two
        // of them tells how long the window could not have answered.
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
        // The gap is judged after a find and the first megabyte of a download, so both kinds of
        // job are in it.
        QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));
        // These values exist only while the download is running, which the slow address makes sure
        // of.
        QVERIFY(item->bytesPerSecond() > 0);
        QVERIFY(downloadCell(item, DownloadModel::Speed).contains(QLatin1String("/s")));
        // The page gave no size: the server's size gives the total and the
        // time left; the status bar adds up the speeds.
        QCOMPARE(item->expectedBytes(), QFileInfo(siteText("www") + QStringLiteral("/large/big.bin")).size());
        // A negative value would stand for an unknown time; with the size and the speed known it
        // has to be given.
        QVERIFY(item->secondsLeft() >= 0);
        QVERIFY(!downloadCell(item, DownloadModel::Left).isEmpty());
        // "so much of so much": the cell can show both only because the server told the total.
        QVERIFY(downloadCell(item, DownloadModel::Size).contains(QLatin1String(" of ")));
        QVERIFY(child<QLabel>("totalSpeed")->text().contains(QLatin1String("/s")));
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
        // A refused accept() leaves the dialog open, with the reason in it, so the user can
        // correct the field.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("error"))->text().contains(QLatin1String("HTTP proxy only")));
        proxy->setText(QStringLiteral("http://127.0.0.1:3128"));
        parallel->setValue(3);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The scheme is taken off and the bare host and port are kept, so a proxy is stored in one
        // form however it was typed.
        QCOMPARE(dialog.settings().proxy, QStringLiteral("127.0.0.1:3128"));
        QCOMPARE(dialog.settings().parallelDownloads, 3);
        saveSettings(dialog.settings());
        // Read back from the store, which shows that the form written is also the one that reading
        // accepts.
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
        // A path where nothing lies, a prefix that names no known runtime before a good path, and
        // a folder: each fails a different check.
        for (const QString &text : {missing, QStringLiteral("rhino:") + node, folder.path()}) {
            runtime->setText(text);
            dialog.accept();
            QVERIFY2(dialog.isVisible(), qPrintable(text));
            QVERIFY2(error->text().startsWith(QLatin1String("The JavaScript runtime ")), qPrintable(error->text()));
        }
        // The folder was the last of the three, so its message is the one still on display.
        QCOMPARE(error->text(), QStringLiteral("The JavaScript runtime is not an executable file: %1.").arg(folder.path()));
        saveScreenshot(&dialog, "gui-settings-refused-runtime.png");
        runtime->setText(QStringLiteral(" ") + node + QStringLiteral(" "));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Blanks are trimmed and the runtime's kind is put in front, here "node:", which was not
        // typed. The stored value thus has both parts.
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
        // The session's log is shared by the whole run, so the lines already there are counted and
        // skipped later.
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
        // The options have to stand in the log twice, once for the find and once for the download,
        // while the line that announces the runtime is expected once.
        QCOMPARE(lines.filter(options).size(), 2);
    }

    // The installed program starts from any folder: it finds the library's
    // folder, starts the interpreter and shows its window until told to end.
    void programStartsFromAnyFolder()
    {
        QTemporaryDir elsewhere;
        QProcess program;
        // The program starts in an empty folder, so anything it finds by a relative path must come
        // from its own change of folder.
        program.setWorkingDirectory(elsewhere.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Taken out so that the program has to find its library by itself and not with the help of
        // the test's environment.
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), elsewhere.path() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), elsewhere.path() + QStringLiteral("/cache"));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/reelsift-gui"), QStringList());
        QVERIFY(program.waitForStarted(10000));
        // Still running after 3 s is the wanted result, so waitForFinished() must give false. If
        // it ended early, its error output explains the failure.
        QVERIFY2(!program.waitForFinished(3000), program.readAllStandardError().constData());
        // It runs in the library's folder, where the library reads its script.
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(program.processId())).symLinkTarget();
        // Compared with the canonical path, as the link under /proc has its own links already
        // resolved.
        QCOMPARE(cwd, QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
        // Sends SIGTERM on Unix. A program that did not handle it would end by the signal and not
        // with NormalExit.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        // SIGTERM closes the window as closing it does.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardError().isEmpty());
    }

    void closingDuringADownloadStopsIt()
    {
        QVERIFY(findAt(page("large_slow")));
        DownloadItem *item = clickDownload(QStringLiteral("Closing"));
        QVERIFY(item);
        QVERIFY(waitForBytes(item, 256 * 1024));
        bool asked = false;
        // close() opens a modal question and does not return until it is answered. The timer is
        // set before the call and fires in the question's own event loop, where it finds the box
        // and presses Yes.
        QTimer::singleShot(200, this, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        m_window->close();
        // Without this check a window that closed without asking would pass.
        QVERIFY(asked);
        // The window stays until the download has stopped, so its disappearance is awaited and the
        // state checked after it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
        QCOMPARE(item->state(), DownloadItem::State::Stopped);
        QCOMPARE(m_window->downloads()->activeCount(), 0);
        QVERIFY(QFileInfo(item->resultFile()).size() > 0); // kept for a resume
    }

    // The page, as the menu opens it, names the engine in the build's
    // library and fits a small screen.
    void enginePageShowsThePackedEngine()
    {
        // The size of a small screen; the dialog's own size is held against the same numbers
        // further down.
        m_window->resize(800, 600);
        QAction *action = m_window->menuBar()->findChild<QAction *>(QStringLiteral("engine"));
        QVERIFY(action);
        action->trigger();
        auto *dialog = m_window->findChild<EngineDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const EngineInfo info = readEngineInfo(libraryFile());
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        // The version is looked up a second way, in the source folder the engine was packed from,
        // so the page is not just compared with the function that feeds it.
        QFile versionModule(qEnvironmentVariable("REELSIFT_ENGINE_DIR") + QStringLiteral("/version.py"));
        QVERIFY(versionModule.open(QIODevice::ReadOnly));
        QVERIFY(versionModule.readAll().contains(QStringLiteral("__version__ = '%1'").arg(info.version).toUtf8()));

        auto *version = dialog->findChild<QLabel *>(QStringLiteral("engineVersion"));
        QCOMPARE(version->text(), QStringLiteral("yt-dlp ") + info.version);
        QCOMPARE(version->textFormat(), Qt::PlainText);
        const QString origin = originText(readEngineOrigin(libraryFile(), info.version));
        // An engine packed from a folder names it; the page has to show the same words as
        // originText().
        QVERIFY2(origin.startsWith(QLatin1String("folder ")), qPrintable(origin));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("engineOrigin"))->text(), origin);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("libraryFile"))->text(), libraryFile());
        auto *check = dialog->findChild<QPushButton *>(QStringLiteral("checkEngine"));
        QVERIFY(check->isVisible() && check->isEnabled());
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("updateEngine"))->isVisible());
        QVERIFY(!dialog->findChild<QProgressBar *>(QStringLiteral("busy"))->isVisible());
        QVERIFY(dialog->sizeHint().width() <= 800 && dialog->sizeHint().height() <= 600);
        // The size wanted and the size got are both checked, because a window manager or a minimum
        // size can make them differ.
        QVERIFY(dialog->width() <= 800 && dialog->height() <= 600);
        saveScreenshot(dialog, "gui-engine-page.png");

        // Closed, it is only hidden; the menu brings the same page back.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // showEngine() returns the dialog it made before, so an update that is running or its
        // outcome is not lost by closing.
        QCOMPARE(m_window->showEngine(), dialog);
        QVERIFY(dialog->isVisible());
    }

    // The whole flow on a copy of the library: the check finds a newer engine,
    // the update installs it with the kit, and the window answers meanwhile.
    void engineCheckFindsAnUpdateAndInstallsIt()
    {
        const QString folder = m_work.path() + QStringLiteral("/library/");
        QVERIFY(QDir().mkpath(folder));
        // The library goes with its callback library and the file that tells where the engine came
        // from; the page reads the version from the first and the origin from the last.
        for (const char *name : {"libReelsiftlib.so", "libDownloadCallback.so", "reelsift-engine.json"})
            QVERIFY(QFile::copy(QFileInfo(libraryFile()).path() + QLatin1Char('/') + QLatin1String(name),
                                folder + QLatin1String(name)));
        const QString library = folder + QStringLiteral("libReelsiftlib.so");
        // The newer engine: the packed one under another version.
        const QString newer =
            copyFolder(qEnvironmentVariable("REELSIFT_ENGINE_DIR"), m_work.path() + QStringLiteral("/yt_dlp"));
        QVERIFY(!newer.isEmpty());
        QFile versionModule(newer + QStringLiteral("/version.py"));
        QVERIFY(versionModule.open(QIODevice::ReadOnly));
        QString module = QString::fromUtf8(versionModule.readAll());
        versionModule.close();
        // With MultilineOption, ^ and $ match at each line of the module, so the one assignment is
        // replaced and the rest of the file stays.
        const QRegularExpression versionLine(QStringLiteral("^__version__ = '[^']*'$"),
                                             QRegularExpression::MultilineOption);
        module.replace(versionLine, QStringLiteral("__version__ = '%1'").arg(kNewest));
        // Opened anew with Truncate, since the module was read through the same object and must
        // not keep a tail of the old text.
        QVERIFY(versionModule.open(QIODevice::WriteOnly | QIODevice::Truncate));
        versionModule.write(module.toUtf8());
        versionModule.close();

        EngineActions actions = slowArchive(kNewest);
        // Only the fetch is left out: the archive's package is the folder above.
        actions.update = [newer](const QString &file, const EngineCheckResult &) {
            QThread::msleep(kArchiveDelayMs);
            return replaceEngine(file, newer);
        };
        EnginePage page(library, actions);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QString packed = packedVersion();
        StillnessMeter stillness;

        QSignalSpy finished(&page, &EnginePage::finished);
        // The spy is set before this click; verifyBusy then looks at the page at once, while the
        // check is still asleep in the archive.
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("checkEngine")), Qt::LeftButton);
        verifyBusy(page, QStringLiteral("Asking Debian's archive"));
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("updateEngine"))->isVisible());
        page.check(); // a second request while one runs is not taken
        QVERIFY(finished.wait(30000));
        // 2000 ms, longer than the 1500 ms an answer takes: a second check, had it been taken,
        // would have ended by now and raised the count to 2.
        QTest::qWait(kArchiveDelayMs + 500);
        QCOMPARE(finished.size(), 1);
        // The year 2099 puts the offered version above whatever the build packed, so the offer
        // does not depend on the engine's age.
        QCOMPARE(idleOutcome(page),
                 QStringLiteral("yt-dlp %1 is available (Debian unstable); the packed engine is yt-dlp %2.")
                     .arg(kNewest, packed));
        auto *update = page.findChild<QPushButton *>(QStringLiteral("updateEngine"));
        QVERIFY(update->isVisible() && update->isEnabled());

        QTest::mouseClick(update, Qt::LeftButton);
        verifyBusy(page, QStringLiteral("Fetching yt-dlp %1").arg(kNewest));
        // Packing and installing are real here, so the limit is far above that of the check.
        QVERIFY(finished.wait(180000));
        const QString outcome = idleOutcome(page);
        // The outcome tells both versions and both folders, and that the running program still
        // uses the old engine.
        QVERIFY2(outcome.startsWith(QStringLiteral("Updated from yt-dlp %1 (folder ").arg(packed)),
                 qPrintable(outcome));
        QVERIFY2(outcome.contains(QStringLiteral(" to yt-dlp %1 (folder %2).\n").arg(kNewest, newer)),
                 qPrintable(outcome));
        QVERIFY(outcome.contains(QLatin1String("Start the program again")));
        // Read from the copy's file: the new engine is really in it and not just announced on the
        // page.
        QCOMPARE(readEngineInfo(library).version, kNewest);
        QCOMPARE(packedVersion(), packed); // the build's own library is untouched
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("engineVersion"))->text(),
                 QStringLiteral("yt-dlp %1, used from the next start").arg(kNewest));
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("engineOrigin"))->text(),
                 QStringLiteral("folder ") + newer);
        QVERIFY(!update->isVisible());
        // Covers the check, the wait and the whole installation, none of which may run on the
        // window's thread.
        QVERIFY2(stillness.longestMs() < 1000,
                 qPrintable(QStringLiteral("the window stood still for %1 ms").arg(stillness.longestMs())));
    }

    void engineOutcomesShowInPlainWords_data()
    {
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("checkError");
        QTest::addColumn<QString>("updateError");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("updateShown");
        // The message carries tags on purpose. idleOutcome insists on a plain-text label, so they
        // have to be shown as they are.
        const QString unreachable = QStringLiteral("no yt-dlp in trixie stable of http://archive.invalid/debian "
                                                   "(is the archive reachable?): <b>E:</b> no answer");
        QTest::newRow("archive not reachable") << kNewest << unreachable << QString()
                                               << QStringLiteral("Cannot check for an update: ") + unreachable << false;
        // Used by two rows, with the packed version first and the archive's second; the second row
        // shows that an older version in the archive is not offered as an update.
        const QString upToDate =
            QStringLiteral("The packed engine yt-dlp %1 is up to date: Debian's newest is yt-dlp %2 (unstable).");
        QTest::newRow("up to date") << packedVersion() << QString() << QString()
                                    << upToDate.arg(packedVersion(), packedVersion()) << false;
        QTest::newRow("older in the archive") << QStringLiteral("2000.01.01") << QString() << QString()
                                              << upToDate.arg(packedVersion(), QStringLiteral("2000.01.01")) << false;
        const QString fetchFailed =
            QStringLiteral("cannot fetch yt-dlp %1: <i>the archive did not answer in time</i>").arg(kNewest);
        // After a failed fetch the update button stays, as the newer engine is still to be had.
        QTest::newRow("fetch fails") << kNewest << QString() << fetchFailed
                                     << fetchFailed + QStringLiteral("\nThe library file is as it was.") << true;
    }

    void engineOutcomesShowInPlainWords()
    {
        QFETCH(QString, newest);
        QFETCH(QString, checkError);
        QFETCH(QString, updateError);
        QFETCH(QString, outcome);
        QFETCH(bool, updateShown);
        // The page works on the build's own library here, so the hash is taken first and compared
        // at the end.
        const QByteArray before = sha256(libraryFile());
        EnginePage page(libraryFile(), slowArchive(newest, checkError, updateError));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(clickAndWait(page, "checkEngine", 30000));
        // Only rows with an update error go on to the second step; the button exists for them
        // because the check before found a newer version.
        if (!updateError.isEmpty())
            QVERIFY(clickAndWait(page, "updateEngine", 30000));
        QCOMPARE(idleOutcome(page), outcome);
        auto *update = page.findChild<QPushButton *>(QStringLiteral("updateEngine"));
        QCOMPARE(update->isVisible(), updateShown);
        if (updateShown)
            QVERIFY(update->isEnabled()); // a failed update may be tried again
        QCOMPARE(sha256(libraryFile()), before);
    }

    // The kit's own check, made by a copy of the program that finds no fetch
    // script beside it: the page says so at once.
    void checkWithoutTheFetchScriptNamesIt()
    {
        QTemporaryDir elsewhere;
        const QString bin = elsewhere.path() + QStringLiteral("/bin/");
        QVERIFY(QDir().mkpath(bin));
        // Only the probe is copied, so the new folder lacks the scripts that would lie beside the
        // installed program.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/enginepage_probe"),
                            bin + QStringLiteral("enginepage_probe")));
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        probe.start(bin + QStringLiteral("enginepage_probe"), QStringList());
        // The probe gives up by itself after 60 s with exit code 1, so 90 s leaves it time to say
        // so.
        QVERIFY(probe.waitForFinished(90000));
        QVERIFY2(probe.exitCode() == 0, probe.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Three lines, each with its line break, split into four parts, the last of them empty.
        QCOMPARE(lines.size(), 4);
        const QString script =
            QDir::cleanPath(QFileInfo(bin).canonicalFilePath() + QLatin1Char('/')
                            + QStringLiteral(REELSIFT_BUILDER_RELATIVE_DIR) + QStringLiteral("/fetch-engine.sh"));
        QCOMPARE(lines.at(0),
                 QStringLiteral("Cannot check for an update: cannot ask Debian's archive: %1 is missing").arg(script));
        // Not busy, no update offered, and the check ready to be pressed again.
        QCOMPARE(lines.at(1), QStringLiteral("busy 0 update 0 check 1"));
        QVERIFY2(lines.at(2).toInt() < 5000, qPrintable(lines.at(2)));
    }

    void engineCheckAtStartAtMostOnceADay_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        // A fixed moment in UTC, so that the rows do not depend on when or where the test runs.
        const QDateTime now(QDate(2026, 3, 29), QTime(9, 30), Qt::UTC);
        QTest::newRow("off, never checked") << false << QDateTime() << now << false;
        QTest::newRow("off, checked days ago") << false << now.addDays(-5) << now << false;
        QTest::newRow("on, never checked") << true << QDateTime() << now << true;
        QTest::newRow("on, a minute ago") << true << now.addSecs(-60) << now << false;
        // A day has 86400 s; 86399 must not be enough, while the next row with exactly one day is
        // due.
        QTest::newRow("on, a second short of a day") << true << now.addSecs(-86399) << now << false;
        QTest::newRow("on, a day ago") << true << now.addDays(-1) << now << true;
        QTest::newRow("on, a week ago") << true << now.addDays(-7) << now << true;
        // 14 hours before 9:30 is 19:30 of the day before. The date has changed but a day has not
        // passed, so what counts is the time and not the calendar.
        QTest::newRow("on, yesterday evening") << true << now.addSecs(-14 * 3600) << now << false;
        QTest::newRow("on, in another zone an hour ago")
            << true << now.addSecs(-3600).toOffsetFromUtc(5 * 3600) << now << false;
        // The last check lies an hour ahead of now. It has to count as due, or a clock that was
        // once wrong would hold off the check until that time is reached.
        QTest::newRow("on, clock set back") << true << now.addSecs(3600) << now << true;
    }

    void engineCheckAtStartAtMostOnceADay()
    {
        QFETCH(bool, on);
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        // The rule is asked directly first; the part below repeats it with values that went
        // through the settings.
        QCOMPARE(engineCheckDue(on, last, now), due);
        // The time kept in the settings decides as the one given.
        GuiSettings kept = settings();
        kept.checkEngineAtStart = on;
        kept.lastEngineCheck = last;
        saveSettings(kept);
        const GuiSettings read = loadSettings();
        QCOMPARE(read.checkEngineAtStart, on);
        // Also holds for the rows that were never checked, where an invalid time must come back as
        // such, and for the one with an offset, which stays the same moment.
        QCOMPARE(read.lastEngineCheck, last);
        QCOMPARE(engineCheckDue(read.checkEngineAtStart, read.lastEngineCheck, now), due);
    }

    // A window whose settings ask for the check makes it off its thread and
    // tells of the newer engine; the next start of the day asks nothing.
    void startCheckTellsOfAnUpdateInTheStatusBar()
    {
        // Counted through shared pointers, because the actions are copied into the windows and run
        // away from this thread. The copies all add to one atomic counter.
        auto checks = std::make_shared<std::atomic<int>>(0);
        auto updates = std::make_shared<std::atomic<int>>(0);
        EngineActions actions;
        actions.check = [checks](const QString &file) {
            ++*checks;
            return archiveAnswer(file, kNewest, QString());
        };
        actions.update = [updates](const QString &, const EngineCheckResult &) {
            ++*updates;
            return EngineInstallResult();
        };
        GuiSettings wanted = settings();
        wanted.checkEngineAtStart = true;
        const QDateTime started = QDateTime::currentDateTimeUtc();
        StillnessMeter stillness;
        // A window of its own beside m_window, which was built without the check and has nothing
        // to do with the count.
        auto window = std::make_unique<MainWindow>(*m_session, wanted, actions);
        window->show();
        // The time is stored when the check starts and not when the answer comes, so a program
        // closed in between does not ask again at its next start.
        const QDateTime kept = loadSettings().lastEngineCheck;
        QVERIFY2(kept.isValid() && kept >= started.addSecs(-1) && kept <= QDateTime::currentDateTimeUtc(),
                 qPrintable(kept.toString(Qt::ISODateWithMs)));
        auto *notice = window->findChild<QLabel *>(QStringLiteral("engineNotice"));
        // The archive needs 1500 ms to answer, so the notice cannot rightly be there yet.
        QVERIFY(!notice->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
        QCOMPARE(notice->text(), QStringLiteral("yt-dlp %1 is available (Debian unstable) (packed: yt-dlp %2); "
                                                "Engine... in the menu updates it")
                                     .arg(kNewest, packedVersion()));
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        QCOMPARE(checks->load(), 1);
        QVERIFY(stillness.longestMs() < 1000);
        // The first window is gone before the settings are read for the next starts.
        window.reset();

        // Started again the same day, and with the check turned off.
        GuiSettings off = loadSettings();
        off.checkEngineAtStart = false;
        off.lastEngineCheck = {};
        for (const GuiSettings &again : {loadSettings(), off}) {
            window = std::make_unique<MainWindow>(*m_session, again, actions);
            window->show();
            // Longer than an answer takes; a check that was started would have shown its notice by
            // then.
            QTest::qWait(kArchiveDelayMs + 500);
            QCOMPARE(checks->load(), 1);
            QVERIFY(!window->findChild<QLabel *>(QStringLiteral("engineNotice"))->isVisible());
        }
        // Neither of the later starts may move the time, or the daily check would be put off each
        // time the program is opened.
        QCOMPARE(loadSettings().lastEngineCheck, kept);
        QCOMPARE(updates->load(), 0); // never updated unasked
    }

    void settingsDialogKeepsTheStartCheckChoice()
    {
        GuiSettings given = settings();
        QVERIFY(!given.checkEngineAtStart);
        // A value that the dialog does not show. It has to pass through unchanged, or saving the
        // settings would make the program forget its last check.
        given.lastEngineCheck = QDateTime(QDate(2026, 3, 28), QTime(8, 0), Qt::UTC);
        SettingsDialog dialog(given, m_window.get());
        dialog.show();
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("checkEngineAtStart"));
        QVERIFY(box && !box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.settings().checkEngineAtStart);
        QCOMPARE(dialog.settings().lastEngineCheck, given.lastEngineCheck);
        saveSettings(dialog.settings());
        QVERIFY(loadSettings().checkEngineAtStart);
        QCOMPARE(loadSettings().lastEngineCheck, given.lastEngineCheck);
        // Off unless chosen.
        QSettings().clear();
        QVERIFY(!loadSettings().checkEngineAtStart);
        QVERIFY(!loadSettings().lastEngineCheck.isValid());
    }

    // A title and reason phrases full of markup show as the text they are,
    // in the list's and the download row's tool tips, in the row and in the
    // status bar, and leave the window and the status bar's notice their
    // room.
    void pageTextsShowAsPlainText()
    {
        // The picture named in the markup is a real file of the site's folder, so Qt could load it
        // if the text were taken for markup.
        const QString markup = hostileMarkup(siteText("www") + siteText("picture_png"));
        const QString title = QStringLiteral("Title ") + markup;
        // videoPage escapes the title, so the engine reads the tags as text. The two refusals
        // carry the same markup in the reason phrase, which reaches the program unescaped.
        PageServer server({
            {"/video.html", PageServer::answer("200 OK", "text/html; charset=utf-8",
                                               videoPage(title, {{QStringLiteral("/video.mp4"), QString()}}))},
            {"/video.mp4", PageServer::answer("403 " + markup.toUtf8(), "text/plain", "refused\n")},
            {"/missing.html", PageServer::answer("404 " + markup.toUtf8(), "text/plain", "not here\n")},
        });
        QVERIFY(!server.url(QString()).isEmpty());
        // A notice beside the messages, which a wide message must not push away.
        GuiSettings checking = settings();
        checking.checkEngineAtStart = true;
        m_window = std::make_unique<MainWindow>(*m_session, checking, slowArchive(kNewest));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *notice = child<QLabel>("engineNotice");
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
        const int width = m_window->width();
        auto *message = child<QLabel>("message");
        // Layout changes are posted as events; they are delivered here so that the width measured
        // is the settled one.
        QCoreApplication::sendPostedEvents();
        const int noticeWidth = notice->width();
        QVERIFY(noticeWidth > 0);
        // The window must keep its exact width and the notice at least its own, once the layout
        // has dealt with the new message.
        auto fits = [this, notice, width, noticeWidth] {
            QCoreApplication::sendPostedEvents();
            return m_window->width() == width && notice->width() >= noticeWidth;
        };

        QVERIFY(findAt(server.url(QStringLiteral("/missing.html"))));
        QVERIFY2(shownText(message).contains(QStringLiteral("the server answered HTTP 404 ") + markup),
                 qPrintable(shownText(message)));
        // The tool tip, read as Qt would show it, has to give the message's own text; that holds
        // only if the program escaped it.
        QCOMPARE(shownToolTip(message->toolTip()), message->text());
        QVERIFY(fits());

        QVERIFY(findAt(server.url(QStringLiteral("/video.html"))));
        auto *videos = child<QListWidget>("videos");
        QCOMPARE(videos->count(), 1);
        // The engine numbers the one video of the page: "TITLE (1)".
        const QString shown = videos->item(0)->text().section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(shown.startsWith(title), qPrintable(shown));
        QCOMPARE(shownToolTip(videos->item(0)->toolTip()), shown);
        DownloadItem *item = clickDownload(QStringLiteral("Refused"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Failed);
        QVERIFY2(item->reason().contains(QStringLiteral("the server answered HTTP 403 ") + markup),
                 qPrintable(item->reason()));
        // The line's tool tip shows the title, its state the reason, as they are.
        QVERIFY(shownToolTip(downloadCell(item, DownloadModel::Title, Qt::ToolTipRole)).startsWith(shown + QLatin1Char('\n')));
        QVERIFY(downloadCell(item, DownloadModel::State).contains(item->reason()));
        QVERIFY2(shownText(message).contains(item->reason()), qPrintable(shownText(message)));
        QCOMPARE(shownToolTip(message->toolTip()), message->text());
        QVERIFY(fits());
        saveScreenshot(m_window.get(), "gui-page-texts-plain.png");
    }

    // Hundreds of thumbnails that are small files of large pictures: read
    // after the list shows, at the icon's size, while the window goes on.
    void manyLargeThumbnailsShowAtIconSize()
    {
        constexpr int kVideos = 200;
        constexpr int kSide = 4096;
        // 4096 x 4096 pixels of 4 bytes are 64 MiB once decoded, while the file stays below 1 MiB.
        // The 200 of them would need 12.5 GiB if they were all kept at full size.
        const QByteArray jpeg = plainJpeg(kSide, kSide);
        QVERIFY(!jpeg.isEmpty() && jpeg.size() < 1024 * 1024);
        const QHash<QByteArray, QByteArray> answers =
            postersPage("/many.html", QStringLiteral("Many pictures"), kVideos, jpeg);
        PageServer server(answers);
        auto *list = child<QListWidget>("videos");
        // The box into which each picture has to be scaled; it is compared with the icons' sizes
        // at the end.
        const QSize box = list->iconSize();

        // The event loop turns while the list is there and pictures still come.
        int picturesToCome = 0;
        int turnsWhileComing = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            // `picturesToCome` is 0 until the records have been counted below, and no count of
            // icons is less than 0. Ticks therefore count only from then on, during the wait for
            // the remaining icons.
            if (list->count() == kVideos && iconsShown(list) < picturesToCome)
                ++turnsWhileComing;
        });
        const qint64 before = processMemory("VmRSS");
        // The peak is set back just before the find, so earlier cases in this process do not count
        // in the growth measured below.
        QVERIFY(before > 0 && resetPeakMemory());
        ticker.start(10);
        QVERIFY(findAt(server.url(QStringLiteral("/many.html"))));
        QCOMPARE(list->count(), kVideos);
        QCOMPARE(message(), QStringLiteral("%1 video(s) found").arg(kVideos));
        for (const VideoRecord &record : m_window->records()) {
            if (!record.thumbnailPath.isEmpty()) {
                // QImageReader reads the size from the file's header without decoding it, so the
                // check itself adds no large picture to the memory under test.
                QCOMPARE(QImageReader(record.thumbnailPath).size(), QSize(kSide, kSide));
                ++picturesToCome;
            }
        }
        // The library's time for thumbnails may run out before the last on a
        // busy machine; each of them whole takes 64 MiB.
        QVERIFY2(picturesToCome >= 20, qPrintable(QString::number(picturesToCome)));
        // Rows without a thumbnail never get an icon, so the target is the number of records that
        // have one.
        QTRY_COMPARE_WITH_TIMEOUT(iconsShown(list), picturesToCome, 60000);
        ticker.stop();
        QVERIFY(turnsWhileComing > 0);
        for (int row = 0; row < list->count(); ++row) {
            // availableSizes() lists what the icon really holds. A full-size pixmap would show
            // here even though the list draws it small.
            const QList<QSize> sizes = list->item(row)->icon().availableSizes();
            QCOMPARE(sizes.size(), m_window->records().at(row).thumbnailPath.isEmpty() ? 0 : 1);
            // The picture is square, so it is bounded by the box's shorter side: in a box of 160 x
            // 90 it would be 90 x 90.
            for (const QSize &size : sizes)
                QCOMPARE(size, QSize(kSide, kSide).scaled(box, Qt::KeepAspectRatio));
        }
        // The find itself included, with the library's own decoding; an
        // address sanitizer's quarantine may hold a quarter of it.
        const qint64 grown = processMemory("VmHWM") - before;
        // The limit of 1024 MiB is 16 pictures at full size. At least 20 are known to have come,
        // so keeping them all whole would take 1280 MiB and fail.
        QVERIFY2(grown < 1024LL * 1024 * 1024, qPrintable(QStringLiteral("%1 MiB more").arg(grown >> 20)));
    }

    // Line breaks, tabs and paragraph marks in a title leave it on its one
    // line of the list, above the duration; the tool tip keeps them.
    void titleKeepsToItsLine()
    {
        PageServer server({{"/lines.html",
                            PageServer::answer("200 OK", "text/html; charset=utf-8",
                                               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Line one&#10;"
                                               "Line two&#x2028;three&#9;four</title></head><body>"
                                               "<video src=\"/video.mp4\"></video></body></html>")}});
        QVERIFY(findAt(server.url(QStringLiteral("/lines.html"))));
        auto *list = child<QListWidget>("videos");
        QCOMPARE(list->count(), 1);
        const QStringList lines = list->item(0)->text().split(QLatin1Char('\n'));
        // The title and the duration, and no third line: a break left in the title would raise the
        // count.
        QCOMPARE(lines.size(), 2);
        // The line feed, the line separator and the tab each give way to a blank, so the words
        // stay apart.
        QVERIFY2(lines.first().startsWith(QStringLiteral("Line one Line two three four")), qPrintable(lines.first()));
        QVERIFY(shownToolTip(list->item(0)->toolTip()).contains(QStringLiteral("Line one\nLine two")));
    }

    // A playlist of thousands: every entry listed, every thumbnail shown
    // while the window goes on, all rows of one height that holds the
    // picture, and a title longer than the window elided, not scrolled to.
    void longPlaylistShowsWhole()
    {
        constexpr int kVideos = 2000;
        const QByteArray jpeg = plainJpeg(160, 90);
        // 13 characters repeated 40 times are 520, wider than the list at any common size.
        const QString longTitle = QStringLiteral("A long title ").repeated(40);
        const QHash<QByteArray, QByteArray> answers = postersPage("/long.html", longTitle, kVideos, jpeg);
        PageServer server(answers);
        auto *list = child<QListWidget>("videos");
        int turnsWhileComing = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            // The list is filled first and the pictures follow; a tick in between proves that the
            // loop was not held until the last one had come.
            if (list->count() == kVideos && iconsShown(list) < kVideos)
                ++turnsWhileComing;
        });
        ticker.start(10);
        // The engine's own parse of 2,000 entries takes 20 s on a quiet machine, and
        // many times that under the sanitizers with other tests running.
        QVERIFY(findAt(server.url(QStringLiteral("/long.html")), kLongFindTimeoutMs));
        QCOMPARE(list->count(), kVideos);
        QCOMPARE(message(), QStringLiteral("%1 video(s) found").arg(kVideos));
        int picturesToCome = 0;
        for (const VideoRecord &record : m_window->records())
            picturesToCome += record.thumbnailPath.isEmpty() ? 0 : 1;
        // The library's time for thumbnails may run out on a busy machine.
        QVERIFY2(picturesToCome >= kVideos / 2, qPrintable(QString::number(picturesToCome)));
        QTRY_COMPARE_WITH_TIMEOUT(iconsShown(list), picturesToCome, 120000);
        ticker.stop();
        QVERIFY(turnsWhileComing > 0);
        // Only the beginning is compared, since the list may cut or number the title.
        QVERIFY(list->item(0)->text().startsWith(longTitle.trimmed().left(40)));
        // The first row's height is the measure for the others, of which the second, the middle
        // one and the last are looked at instead of all 2000.
        const int height = list->visualItemRect(list->item(0)).height();
        QVERIFY2(height >= list->iconSize().height(), qPrintable(QString::number(height)));
        for (const int row : {1, kVideos / 2, kVideos - 1})
            QCOMPARE(list->visualItemRect(list->item(row)).height(), height);
        // A maximum of 0 means that there is nothing to scroll to sideways.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    }

    // Several videos selected, by the button, by Ctrl+A or by Shift-click,
    // download at once, each in the program's choice under its own title.
    // The same selection downloaded again while the first runs takes other
    // names: no two downloads start on one file.
    void selectedVideosDownloadEach_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("select all") << QStringLiteral("button");
        QTest::newRow("ctrl+a") << QStringLiteral("keys");
        QTest::newRow("shift-click") << QStringLiteral("shift");
    }

    void selectedVideosDownloadEach()
    {
        QFETCH(QString, how);
        // Four places, so the two clicks on Download below can have all their downloads running at
        // once.
        m_window->downloads()->setParallel(4);
        QVERIFY(findAt(page("two_videos")));
        auto *videos = child<QListWidget>("videos");
        auto *renditions = child<QTableWidget>("renditions");
        auto *fileName = child<QLineEdit>("fileName");
        QCOMPARE(videos->count(), 2);
        QCOMPARE(videos->selectionModel()->selectedRows().size(), 1);
        // The state with one video selected, for comparison: the table and the name field are in
        // use.
        QVERIFY(renditions->isEnabled() && renditions->rowCount() > 0 && fileName->isEnabled());
        if (how == QLatin1String("button")) {
            QTest::mouseClick(child<QPushButton>("selectAll"), Qt::LeftButton);
        } else if (how == QLatin1String("keys")) {
            videos->setFocus();
            QTest::keyClick(videos, Qt::Key_A, Qt::ControlModifier);
        } else {
            // The first row is selected already, so a Shift-click on the second one extends the
            // selection over both.
            QTest::mouseClick(videos->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              videos->visualItemRect(videos->item(1)).center());
        }
        QCOMPARE(videos->selectionModel()->selectedRows().size(), 2);
        // Neither a rendition nor a file name can hold for several videos at once, so the table is
        // emptied and both are switched off. Download stays on.
        QVERIFY(!renditions->isEnabled());
        QCOMPARE(renditions->rowCount(), 0);
        QVERIFY(!fileName->isEnabled());
        QVERIFY(child<QPushButton>("download")->isEnabled());
        if (how == QLatin1String("button"))
            saveScreenshot(m_window.get(), "gui-several-selected.png");

        QTest::mouseClick(child<QPushButton>("download"), Qt::LeftButton);
        QCOMPARE(message(), QStringLiteral("2 download(s) added"));
        // Clicked again at once, before the loop turns, so no file of the first two downloads need
        // exist yet. The names must be told apart by the downloads that are queued, not just by
        // what lies on disk.
        QTest::mouseClick(child<QPushButton>("download"), Qt::LeftButton);
        const QList<DownloadItem *> items = m_window->downloads()->items();
        QCOMPARE(items.size(), 4);
        QSet<QString> files;
        for (int n = 0; n < items.size(); ++n) {
            DownloadItem *item = items.at(n);
            // Items 0 and 1 come from the first click and 2 and 3 from the second, so n % 2 gives
            // the video and n < 2 tells which click it was.
            const VideoRecord record = m_window->records().at(n % 2);
            QString error;
            // With -1 no row is named and the program's own choice is asked for, which is what a
            // selection of several videos downloads.
            const std::optional<Rendition> chosen = chooseRendition(record, -1, &error);
            QVERIFY2(chosen, qPrintable(error));
            QCOMPARE(item->request().rendition.video.Url, chosen->video.Url);
            const QString title = safeFileName(QStringLiteral("%1 (%2)").arg(siteText("two_videos_title")).arg(n % 2 + 1));
            // The first pair has the plain titles and the second the same with " (1)" behind them.
            QCOMPARE(item->request().name, n < 2 ? title : title + QStringLiteral(" (1)"));
            QVERIFY(waitForEnd(item));
            QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
            QCOMPARE(sha256(item->resultFile()), sha256(servedFile(chosen->video.Url)));
            files << item->resultFile();
        }
        QCOMPARE(files.size(), 4);
        QCOMPARE(QDir(m_downloadFolder).entryList(QDir::Files).size(), 4);

        // One video again: its renditions and its name come back.
        QTest::mouseClick(videos->viewport(), Qt::LeftButton, Qt::NoModifier,
                          videos->visualItemRect(videos->item(1)).center());
        QCOMPARE(videos->selectionModel()->selectedRows().size(), 1);
        QVERIFY(renditions->isEnabled() && fileName->isEnabled());
        QCOMPARE(renditions->rowCount(), m_window->records().at(1).formats.size());
        // The name is made from the selected video's title again, not left over from the selection
        // of both.
        QCOMPARE(fileName->text(), safeFileName(QStringLiteral("%1 (2)").arg(siteText("two_videos_title"))));
    }

    // The members page answers only with the cookie: the settings give it
    // from a cookies file or a browser's profile to the find and the
    // download, and without it the refusal points to them. The speed limit
    // goes with every job too.
    void cookiesOpenTheMembersPage_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("without cookies") << QString();
        QTest::newRow("cookies file") << QStringLiteral("file");
        QTest::newRow("firefox profile") << QStringLiteral("firefox");
        QTest::newRow("chromium profile") << QStringLiteral("chromium");
    }

    void cookiesOpenTheMembersPage()
    {
        QFETCH(QString, store);
        QTemporaryDir folder;
        // The window is replaced below: the dialog is not its child.
        SettingsDialog dialog(settings());
        dialog.show();
        if (store == QLatin1String("file")) {
            const QString cookies = writeMemberCookies(folder.path());
            QVERIFY(!cookies.isEmpty());
            dialog.findChild<QLineEdit *>(QStringLiteral("cookiesFile"))->setText(cookies);
        } else if (!store.isEmpty()) {
            const QString profile = writeMemberProfile(folder.path(), store);
            QVERIFY(!profile.isEmpty());
            auto *browser = dialog.findChild<QComboBox *>(QStringLiteral("cookiesBrowser"));
            // Index 0 is the entry for no browser, so a browser must be found behind it; -1 would
            // mean that the box does not offer it.
            QVERIFY(browser->findData(store) > 0);
            browser->setCurrentIndex(browser->findData(store));
            dialog.findChild<QLineEdit *>(QStringLiteral("cookiesProfile"))->setText(profile);
        }
        // A limit well above what the test needs, so that it shows in the log without slowing the
        // download.
        dialog.findChild<QLineEdit *>(QStringLiteral("limitRate"))->setText(QStringLiteral("50M"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        m_window = std::make_unique<MainWindow>(*m_session, dialog.settings());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Taken after the new window is up, so only the jobs that follow are counted.
        const int before = textLines(m_session->logFile()).size();

        QVERIFY(findAt(page("members")));
        if (store.isEmpty()) {
            // The find itself ends as usual; the refusal shows in an empty list and in the
            // message, and with nothing to download the row is finished here.
            QCOMPARE(child<QListWidget>("videos")->count(), 0);
            QVERIFY2(message().contains(QLatin1String("HTTP 403")), qPrintable(message()));
            // In front, where the status bar does not cut it off.
            QVERIFY2(message().startsWith(QLatin1String("The site may need a login")), qPrintable(message()));
            QVERIFY2(message().contains(QLatin1String("cookies")) && message().contains(QLatin1String("Settings")),
                     qPrintable(message()));
            return;
        }
        QCOMPARE(child<QListWidget>("videos")->count(), 1);
        QVERIFY2(!message().contains(QLatin1String("login")), qPrintable(message()));
        DownloadItem *item = clickDownload(QStringLiteral("Member"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QVERIFY2(item->state() == DownloadItem::State::Done, qPrintable(item->reason()));
        // The members' copy of the site's media, behind the same cookie.
        const QString path = QUrl(item->request().rendition.video.Url).path();
        QVERIFY2(path.startsWith(QLatin1String("/members/")), qPrintable(path));
        // "/members" is 8 characters long. Cut from the path, it leaves the address of the public
        // copy, whose file is the one to compare with.
        QCOMPARE(sha256(item->resultFile()), sha256(siteText("www") + path.mid(int(qstrlen("/members")))));
        const QStringList lines = textLines(m_session->logFile()).mid(before);
        // 50M is 50 x 1024 x 1024 = 52428800 bytes a second. The line has to appear twice, for the
        // find and for the download.
        QCOMPARE(lines.filter(QLatin1String("engine options:")).filter(QLatin1String("\"ratelimit\":52428800")).size(), 2);
    }

    // The first size fits the screen, however small, and the window's
    // parts still have their room in it.
    void windowFitsTheScreen()
    {
        const QSize screen = m_window->screen()->availableSize();
        // Width and height are held against the space that the desktop leaves free, panels not
        // included.
        QVERIFY2(m_window->width() <= screen.width() && m_window->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(m_window->width()).arg(m_window->height())
                                .arg(screen.width()).arg(screen.height())));
        // A window smaller than its own minimum would squeeze or cut off its parts.
        QVERIFY(m_window->minimumSizeHint().width() <= m_window->width());
        QVERIFY(m_window->minimumSizeHint().height() <= m_window->height());
    }

    // A kept value that the library refuses by now (the cookies file went
    // away since) is told at the find, never left out of the job.
    void storedJobOptionRefusedAtFind()
    {
        GuiSettings kept = settings();
        // Put straight into the settings, as the dialog would refuse a path where no file lies.
        kept.cookiesFile = m_work.path() + QStringLiteral("/gone/cookies.txt");
        m_window = std::make_unique<MainWindow>(*m_session, kept);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(findAt(page("html5")));
        // The job must not run without the option: a find that quietly left the cookies out would
        // list this open page's video.
        QCOMPARE(child<QListWidget>("videos")->count(), 0);
        QVERIFY2(message().contains(QStringLiteral("the library refused the cookies-file option ") + kept.cookiesFile),
                 qPrintable(message()));
    }

    // Cookies that no longer open the members page between the find and the
    // download: the download's row says that a login may be needed.
    void downloadRefusedForLoginSaysSo()
    {
        QTemporaryDir folder;
        GuiSettings member = settings();
        // Written into a folder that lasts for the whole case, because the download reads the same
        // path again after the find.
        member.cookiesFile = writeMemberCookies(folder.path());
        QVERIFY(!member.cookiesFile.isEmpty());
        m_window = std::make_unique<MainWindow>(*m_session, member);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(findAt(page("members")));
        QCOMPARE(child<QListWidget>("videos")->count(), 1);
        QFile cookies(member.cookiesFile);
        // The same file with the value "no" instead of "yes": the cookie is still sent, but the
        // site no longer takes it for a member's.
        QVERIFY(cookies.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cookies.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\treelsift_member\tno\n");
        cookies.close();
        DownloadItem *item = clickDownload(QStringLiteral("Expired"));
        QVERIFY(item);
        QVERIFY(waitForEnd(item));
        QCOMPARE(item->state(), DownloadItem::State::Failed);
        QVERIFY2(item->reason().contains(QLatin1String("HTTP 403")), qPrintable(item->reason()));
        // The reason keeps the server's answer and adds the advice, so that both can be told from
        // the row.
        QVERIFY2(item->reason().contains(QLatin1String("the site may need a login: give its cookies")),
                 qPrintable(item->reason()));
        const QString row = downloadCell(item, DownloadModel::State);
        QVERIFY2(row.contains(QLatin1String("may need a login")), qPrintable(row));
    }

    // Each value the library would refuse is told, and the dialog stays.
    void settingsDialogRefusesUnusableJobOptions_data()
    {
        QTest::addColumn<QString>("cookiesFile");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("limitRate");
        QTest::addColumn<QString>("error");
        const QString missing = m_work.path() + QStringLiteral("/missing.txt");
        QTest::newRow("missing cookies file") << missing << QString() << QString() << QString()
                                              << QStringLiteral("The cookies file is not a readable file: %1.").arg(missing);
        QTest::newRow("folder as cookies file")
            << m_work.path() << QString() << QString() << QString()
            << QStringLiteral("The cookies file is not a readable file: %1.").arg(m_work.path());
        // A profile without its browser cannot be read, as each browser has a store of its own
        // kind; the message says where to choose one.
        QTest::newRow("profile without browser") << QString() << QString() << QStringLiteral("default") << QString()
                                                 << QStringLiteral("The cookie profile default needs its browser: "
                                                                   "choose one under Cookies from browser.");
        QTest::newRow("missing profile folder") << QString() << QStringLiteral("firefox") << missing << QString()
                                                << QStringLiteral("The cookie profile is not a folder: %1.").arg(missing);
        // A word, nothing at all, a unit that is not taken and a negative number.
        for (const char *rate : {"fast", "0", "5G", "-1K"}) {
            QTest::newRow(qPrintable(QStringLiteral("speed limit %1").arg(QLatin1String(rate))))
                << QString() << QString() << QString() << QString::fromLatin1(rate)
                << QStringLiteral("The download speed limit %1 is not a rate such as 500K, 1.5M or 800000.").arg(QLatin1String(rate));
        }
    }

    void settingsDialogRefusesUnusableJobOptions()
    {
        QFETCH(QString, cookiesFile);
        QFETCH(QString, browser);
        QFETCH(QString, profile);
        QFETCH(QString, limitRate);
        QFETCH(QString, error);
        SettingsDialog dialog(settings(), m_window.get());
        dialog.show();
        auto *browsers = dialog.findChild<QComboBox *>(QStringLiteral("cookiesBrowser"));
        // The dialog starts without a browser, so the rows that give none leave the box as it is.
        QCOMPARE(browsers->currentData().toString(), QString());
        dialog.findChild<QLineEdit *>(QStringLiteral("cookiesFile"))->setText(cookiesFile);
        // Looked up by the stored name and not by position, so the order of the box may change.
        if (!browser.isEmpty())
            browsers->setCurrentIndex(browsers->findData(browser));
        dialog.findChild<QLineEdit *>(QStringLiteral("cookiesProfile"))->setText(profile);
        dialog.findChild<QLineEdit *>(QStringLiteral("limitRate"))->setText(limitRate);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        // The message is compared in full, so each row must be refused for its own reason and not
        // for that of another field.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("error"))->text(), error);
        // Values that were refused must not be in the settings that the dialog hands out, even
        // while it stays open with them in its fields.
        QVERIFY(dialog.settings().cookiesFile.isEmpty() && dialog.settings().cookiesBrowser.isEmpty()
                && dialog.settings().limitRate.isEmpty());
    }

    // Accepted values are kept as the library takes them, come back in the
    // next dialog and become the options of every job.
    void settingsDialogKeepsTheJobOptions()
    {
        QTemporaryDir folder;
        const QString cookies = writeMemberCookies(folder.path());
        QVERIFY(!cookies.isEmpty());
        SettingsDialog dialog(settings(), m_window.get());
        dialog.show();
        QStringList offered;
        auto *browsers = dialog.findChild<QComboBox *>(QStringLiteral("cookiesBrowser"));
        // Collects the names that are stored, which the job options use, rather than the texts on
        // display.
        for (int n = 0; n < browsers->count(); ++n)
            offered << browsers->itemData(n).toString();
        QCOMPARE(offered, (QStringList{QString(), QStringLiteral("firefox"), QStringLiteral("chromium"), QStringLiteral("chrome"),
                                       QStringLiteral("brave"), QStringLiteral("edge"), QStringLiteral("opera"),
                                       QStringLiteral("vivaldi")}));
        // The blank in front of the path, the slash behind the folder below and the blanks around
        // the rate are all expected to be gone from what is kept.
        dialog.findChild<QLineEdit *>(QStringLiteral("cookiesFile"))->setText(QStringLiteral(" ") + cookies);
        browsers->setCurrentIndex(browsers->findData(QStringLiteral("firefox")));
        dialog.findChild<QLineEdit *>(QStringLiteral("cookiesProfile"))->setText(folder.path() + QStringLiteral("/"));
        dialog.findChild<QLineEdit *>(QStringLiteral("limitRate"))->setText(QStringLiteral(" 500K "));
        // The job options are on the Network page.
        dialog.findChild<QListWidget *>(QStringLiteral("pageList"))->setCurrentRow(1);
        saveScreenshot(&dialog, "gui-settings-job-options.png");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The browser and its profile are kept as one value, with a colon between them.
        const QString browser = QStringLiteral("firefox:") + folder.path();
        QCOMPARE(dialog.settings().cookiesFile, cookies);
        QCOMPARE(dialog.settings().cookiesBrowser, browser);
        QCOMPARE(dialog.settings().limitRate, QStringLiteral("500K"));
        saveSettings(dialog.settings());
        const GuiSettings loaded = loadSettings();
        // The options are made from the settings as loaded, so what is compared here went through
        // the dialog, the store and the conversion.
        const JobSettings job = jobSettings(loaded);
        QStringList options;
        for (const JobOption &option : job.options)
            options << option.name + QLatin1Char('=') + option.value;
        QCOMPARE(options, (QStringList{QStringLiteral("cookies-file=") + cookies, QStringLiteral("cookies-from-browser=") + browser,
                                       QStringLiteral("limit-rate=500K")}));

        // The stored "firefox:FOLDER" has to be taken apart again into the box and the profile
        // field.
        SettingsDialog again(loaded, m_window.get());
        auto *field = again.findChild<QLineEdit *>(QStringLiteral("cookiesFile"));
        auto *profile = again.findChild<QLineEdit *>(QStringLiteral("cookiesProfile"));
        QCOMPARE(field->text(), cookies);
        QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("cookiesBrowser"))->currentData().toString(), QStringLiteral("firefox"));
        QCOMPARE(profile->text(), folder.path());
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("limitRate"))->text(), QStringLiteral("500K"));
        // Emptied, the job options go.
        field->clear();
        profile->clear();
        // Browser and profile are emptied together, since a profile alone would be refused.
        again.findChild<QComboBox *>(QStringLiteral("cookiesBrowser"))->setCurrentIndex(0);
        again.findChild<QLineEdit *>(QStringLiteral("limitRate"))->clear();
        again.accept();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QVERIFY(jobSettings(again.settings()).options.isEmpty());
    }

    // A library file renamed over the one the interpreter reads, as an
    // install does, asks for a restart; the find that was reading the page
    // then needs parts of the engine it had not loaded and says why it failed.
    void replacedLibraryAsksForARestart()
    {
        const QString folder = m_work.path() + QStringLiteral("/installed/");
        QVERIFY(QDir().mkpath(folder));
        const QString library = folder + QStringLiteral("libReelsiftlib.so");
        // A copy is replaced in this test, never the build's own library.
        QVERIFY(QFile::copy(libraryFile(), library));
        QFile original(library);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Moving the archive by 4096 bytes keeps the new file whole and usable for itself, while
        // positions remembered from the old one no longer fit it.
        const QByteArray newer = withArchiveMoved(original.readAll(), 4096);
        original.close();
        QVERIFY(!newer.isEmpty());
        std::atomic<bool> replaced{false};
        PageServer server({{"/video.html", PageServer::answer("200 OK", "text/html; charset=utf-8",
                                                              videoPage(QStringLiteral("Replaced"),
                                                                        {{QStringLiteral("/video.mp4"), QString()}}))}},
                          [&](const QByteArray &) {
                              // The callback runs at each request, but the file is to be replaced
                              // just once, at the first.
                              if (replaced)
                                  return;
                              QFile written(library + QStringLiteral(".new"));
                              // The steps are joined so that a failed one leaves `replaced` false.
                              // The flush brings the bytes into the new file before the rename,
                              // which then puts it in place of the old one in a single step.
                              replaced = written.open(QIODevice::WriteOnly) && written.write(newer) == newer.size()
                                         && written.flush()
                                         && ::rename(QFile::encodeName(written.fileName()).constData(),
                                                     QFile::encodeName(library).constData()) == 0;
                          });
        // The program runs in the library's folder, as the program enters it.
        const QString started = QDir::currentPath();
        // Done before the window is made, so that the library found from there is the copy.
        QVERIFY(QDir::setCurrent(folder));
        // A failed check returns from the middle of the test; the guard brings back the old folder
        // in that case too, on which later cases rely.
        const auto back = qScopeGuard([&started] { QDir::setCurrent(started); });
        m_window = std::make_unique<MainWindow>(*m_session, settings());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *notice = child<QLabel>("restartNotice");
        QVERIFY(notice && !notice->isVisible());

        QVERIFY(findAt(server.url(QStringLiteral("/video.html"))));
        // Told apart from the checks below: without a replaced file the find would have succeeded
        // and the failure would be hard to read.
        QVERIFY(replaced);
        QCOMPARE(child<QListWidget>("videos")->count(), 0);
        QVERIFY2(message().contains(QStringLiteral(": the library file changed while the program ran: start the "
                                                   "program again (library log: ")),
                 qPrintable(message()));
        // The notice may come later than the message, so it is given up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        QCOMPARE(notice->text(), QStringLiteral("The library file %1 has changed since the program started: start the "
                                                "program again before the next find or download")
                                     .arg(library));
    }
};

int main(int argc, char **argv)
{
    // Made before the test object, which holds widgets, and destroyed after it.
    QApplication app(argc, argv);
    // The two names decide which file QSettings uses, together with the folder set in
    // initTestCase; they keep this run's settings apart from the program's own.
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-gui-test"));
    // The session sends descriptors 1 and 2 into the library's log; the
    // test's own report goes to a copy of standard output.
    const int report = ::dup(STDOUT_FILENO);
    // The arguments given on the command line stay in place, so single cases can still be chosen
    // by name.
    QStringList arguments = QCoreApplication::arguments();
    // A file under /dev/fd leads to the copied descriptor, so Qt Test writes its plain text there
    // and not to descriptor 1.
    arguments << QStringLiteral("-o") << QStringLiteral("/dev/fd/%1,txt").arg(report);
    GuiTest test;
    // The exit code is the number of failed cases, so 0 means that all of them passed.
    return QTest::qExec(&test, arguments);
}

#include "gui_test.moc"
