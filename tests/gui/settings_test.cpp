// The settings dialog in real (offscreen) windows: its pages, fields and
// refusals as a user meets them, what it keeps through loadSettings and
// saveSettings, the theme, and the window it is opened from.

#include "enginepage.h"
#include "enginesession.h"
#include "engineversion.h"
#include "guisettings.h"
#include "libraryhome.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "theme.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The pages in the order of the list, and a field each one holds.
const QStringList kPages{QStringLiteral("generalPage"), QStringLiteral("networkPage"), QStringLiteral("enginePage"),
                         QStringLiteral("foldersPage"), QStringLiteral("appearancePage")};

QListWidget *pageList(QWidget *dialog)
{
    return dialog->findChild<QListWidget *>(QStringLiteral("pageList"));
}

QString currentPage(QWidget *dialog)
{
    return dialog->findChild<QStackedWidget *>(QStringLiteral("pages"))->currentWidget()->objectName();
}

QLabel *errorLabel(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("error"));
}

QPushButton *okButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// Which page of the dialog holds `field`.
QString pageOf(QWidget *dialog, const QWidget *field)
{
    auto *pages = dialog->findChild<QStackedWidget *>(QStringLiteral("pages"));
    // isAncestorOf() looks through any depth, so a field inside a row or a group of the page
    // counts as the page's. A widget in none of the pages gives an empty name.
    for (int n = 0; n < pages->count(); ++n) {
        if (pages->widget(n)->isAncestorOf(field))
            return pages->widget(n)->objectName();
    }
    return {};
}

// Clicks the page's row in the list, as a user does.
void clickPage(QWidget *dialog, const QString &page)
{
    QListWidget *list = pageList(dialog);
    // kPages gives the row number, so its order must be the list's. The rectangle is in the
    // viewport's coordinates, which is why the click goes to the viewport and not to the list
    // itself.
    const QRect row = list->visualItemRect(list->item(kPages.indexOf(page)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
}

// Sets a field as a user would: types into a text or a number, picks a
// list's entry by its value, ticks a box for "true".
void setField(QWidget *field, const QString &value)
{
    // Keys are sent instead of calling setValue(), which would bring 17 down to a maximum of 16
    // before the dialog ever saw it. Selecting all and deleting first makes the typed digits
    // replace the old number instead of joining it. The box takes the focus, so its page has to be
    // shown.
    if (auto *box = qobject_cast<QSpinBox *>(field)) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, value);
    } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setText(value);
    } else if (auto *list = qobject_cast<QComboBox *>(field)) {
        // A value the list does not have gives index -1, which leaves nothing selected;
        // fieldValue() then answers an empty string.
        list->setCurrentIndex(list->findData(value));
    } else if (auto *tick = qobject_cast<QCheckBox *>(field)) {
        tick->setChecked(value == QLatin1String("true"));
    }
}

// What a field shows, in setField's terms.
QString fieldValue(QWidget *field)
{
    // cleanText() is what stands in the box, without prefix or suffix, even when it is no valid
    // value; value() could not show a refused 17.
    if (auto *box = qobject_cast<QSpinBox *>(field))
        return box->cleanText();
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    if (auto *list = qobject_cast<QComboBox *>(field))
        return list->currentData().toString();
    if (auto *tick = qobject_cast<QCheckBox *>(field))
        return tick->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    // A null field ends here too, since qobject_cast passes null through, so a test that compares
    // the value fails with this text instead of crashing.
    return QStringLiteral("(no field)");
}

// The focus is in `field` (a spin box's is in its line edit).
bool hasFocusIn(const QWidget *field)
{
    const QWidget *focus = QApplication::focusWidget();
    // focusWidget() is null while no window of the program has the focus, so a test waits for the
    // dialog to be active before it relies on this.
    return focus && (focus == field || field->isAncestorOf(focus));
}

// The fields a user fills in: text fields that are no part of a spin box,
// spin boxes, lists and boxes to tick.
QList<QWidget *> inputFields(QWidget *dialog)
{
    QList<QWidget *> fields;
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        // Spin boxes and editable lists hold a line edit of their own. Going by its parent leaves
        // that one out, so a box counts once, as itself. Fields on hidden pages are included; a
        // caller that needs the visible ones has to ask each.
        auto *edit = qobject_cast<QLineEdit *>(widget);
        const bool textField = edit && !edit->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(edit->parentWidget())
                               && !qobject_cast<QComboBox *>(edit->parentWidget());
        if (textField || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QCheckBox *>(widget))
            fields << widget;
    }
    return fields;
}

// Answers the path, so a test table can create a file and use its name in one step, or an empty
// string when the file could not be written whole. Without `permissions` the file keeps what the
// system gives a new one.
QString writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    if (permissions)
        file.setPermissions(permissions);
    return path;
}

// Goes to the folder the environment names, else to the current one; the name's ending chooses the
// image format. A failed save marks the running test as failed, but QVERIFY2 returns from this
// function only, so the test goes on.
void saveScreenshot(QWidget *window, const QString &name)
{
    const QString path = qEnvironmentVariable("REELSIFT_SCREENSHOT_DIR", QDir::currentPath()) + QLatin1Char('/') + name;
    QVERIFY2(window->grab().save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// Runs `work` on the modal dialog that `open` opens, once its event loop
// runs; answers whether there was one.
bool onModalDialog(const std::function<void()> &open, const std::function<void(QWidget *)> &work)
{
    bool found = false;
    // Queued before open() because open() does not return while the dialog runs: the timer fires
    // inside the dialog's own event loop. `work` therefore has to close the dialog, or open()
    // would not come back.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        found = dialog != nullptr;
        if (dialog)
            work(dialog);
    });
    open();
    return found;
}

} // namespace

// QtTest runs each slot, one with a _data partner once per row of that table. The dialog tests
// build a fresh SettingsDialog, usually from settings(), drive it through the helpers above and
// read the outcome from its widgets, from the dialog's settings() or from the store. What outlives
// a test is the store, the theme and the files in m_work: init() clears the store, and the tests
// that change the theme end with the system's look.
class SettingsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    // The store as unchanged settings write it, key by key as text; valuesRoundTrip() fills it
    // anew for each row.
    QMap<QString, QString> m_given;

    // What a first start has, its folders in the test's own folder.
    GuiSettings settings() const
    {
        GuiSettings s;
        s.destination = m_work.path() + QStringLiteral("/downloads/");
        s.thumbnailsFolder = m_work.path() + QStringLiteral("/thumbnails/");
        s.logFolder = m_work.path() + QStringLiteral("/log/");
        s.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        return s;
    }

    // Tests that fetch a column called `field` have a local variable hiding this function, so they
    // call it as SettingsTest::field. A missing name, or one whose widget is not a T, gives a
    // warning and null.
    template<typename T = QWidget>
    static T *field(QWidget *dialog, const QString &name)
    {
        T *widget = dialog->findChild<T *>(name);
        if (!widget)
            qWarning("no field %s", qPrintable(name));
        return widget;
    }

private Q_SLOTS:
    // Runs once, before init() makes the first QSettings. Set any later, the variable could miss
    // the moment Qt looks up its paths, and clear() would empty the user's own settings.
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // The settings of this run stay in its own folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_work.path() + QStringLiteral("/config")));
    }

    // Runs before every row as well as every test, so a value one row saves is not there for the
    // next.
    void init() { QSettings().clear(); }

    // Each row of the list brings up its page; the arrow keys walk them.
    void everyPageIsReachable_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::newRow("general") << kPages[0] << QStringLiteral("General") << QStringLiteral("destination");
        QTest::newRow("network") << kPages[1] << QStringLiteral("Network") << QStringLiteral("proxy");
        QTest::newRow("engine") << kPages[2] << QStringLiteral("Engine") << QStringLiteral("jsRuntime");
        QTest::newRow("folders") << kPages[3] << QStringLiteral("Folders") << QStringLiteral("logFolder");
        QTest::newRow("appearance") << kPages[4] << QStringLiteral("Appearance") << QStringLiteral("theme");
    }

    void everyPageIsReachable()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(QString, field);
        SettingsDialog dialog(settings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget *list = pageList(&dialog);
        QCOMPARE(list->count(), kPages.size());
        QCOMPARE(currentPage(&dialog), kPages[0]);
        const int row = kPages.indexOf(page);
        QCOMPARE(list->item(row)->text(), title);
        QWidget *shown = SettingsTest::field(&dialog, field);
        QCOMPARE(pageOf(&dialog, shown), page);
        // Nothing was clicked yet, so just the first page's field may be visible: true for row 0,
        // false for rows 1 to 4.
        QCOMPARE(shown->isVisible(), row == 0);

        clickPage(&dialog, page);
        QCOMPARE(currentPage(&dialog), page);
        QVERIFY(shown->isVisible());
        saveScreenshot(&dialog, QStringLiteral("settings-%1.png").arg(page));

        // From the first page, Down in the list comes to it too.
        clickPage(&dialog, kPages[0]);
        // Row 0 is selected, so `row` presses lead to the page: three for Folders at index 3, none
        // for General.
        for (int n = 0; n < row; ++n)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(currentPage(&dialog), page);
        QVERIFY(shown->isVisible());
    }

    // What is set in the dialog is what is kept, and the next dialog shows it.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");    // QSettings' name for it
        QTest::addColumn<QString>("stored"); // what saveSettings keeps
        QTest::addColumn<QString>("shown");  // what the next dialog shows
        const QString work = m_work.path();
        const QString home = QDir::homePath();
        // Both files must be real: a cookies path that is no readable file is refused, and so is a
        // runtime that is missing. The script answers with a version as node would, and its owner
        // may run it.
        const QString cookies = writeFile(work + QStringLiteral("/cookies.txt"), "# Netscape HTTP Cookie File\n");
        const QString node = writeFile(work + QStringLiteral("/node"), "#!/bin/sh\necho v22.11.0\n",
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A field's object name is also its key in the store, so `field` fills both columns. Left
        // out, `shown` is null and the next dialog is expected to show the stored text; an empty
        // string that is not null would be taken as given.
        const auto row = [](const char *name, const QString &field, const QString &typed, const QString &stored,
                            const QString &shown = QString()) {
            QTest::newRow(name) << field << typed << field << stored << (shown.isNull() ? stored : shown);
        };
        // Folders are expected back with one slash at the end, whether typed without it, as here,
        // or with it, as in the log folder's row.
        row("download folder", QStringLiteral("destination"), work + QStringLiteral("/videos"),
            work + QStringLiteral("/videos/"));
        row("download folder from home", QStringLiteral("destination"), QStringLiteral("Videos/reelsift"),
            home + QStringLiteral("/Videos/reelsift/"));
        row("download folder emptied", QStringLiteral("destination"), QString(),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)) + QLatin1Char('/'));
        row("file-name template", QStringLiteral("nameTemplate"), QStringLiteral(" {entry} - {title} "),
            QStringLiteral("{entry} - {title}"));
        for (const char *count : {"1", "10", "16"})
            row(qPrintable(QStringLiteral("%1 at once").arg(QLatin1String(count))), QStringLiteral("parallelDownloads"),
                QLatin1String(count), QLatin1String(count));
        row("audio bit rate", QStringLiteral("audioKbps"), QStringLiteral("96"), QStringLiteral("96"));
        row("proxy", QStringLiteral("proxy"), QStringLiteral("http://127.0.0.1:3128"), QStringLiteral("127.0.0.1:3128"));
        row("speed limit", QStringLiteral("limitRate"), QStringLiteral("1.5M"), QStringLiteral("1.5M"));
        row("cookies file", QStringLiteral("cookiesFile"), cookies, cookies);
        row("cookies from browser", QStringLiteral("cookiesBrowser"), QStringLiteral("firefox"),
            QStringLiteral("firefox"));
        // The path is kept with the runtime's kind in front, and the next dialog shows that longer
        // form and not the path as typed.
        row("JavaScript runtime", QStringLiteral("jsRuntime"), node, QStringLiteral("node:") + node);
        row("ffmpeg", QStringLiteral("ffmpeg"), QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("/usr/bin/ffmpeg"));
        row("check at start", QStringLiteral("checkEngineAtStart"), QStringLiteral("true"), QStringLiteral("true"));
        // The program runs in the library's folder: relative is from home.
        row("thumbnails folder from home", QStringLiteral("thumbnailsFolder"), QStringLiteral("reelsift-thumbs"),
            home + QStringLiteral("/reelsift-thumbs/"));
        row("log folder", QStringLiteral("logFolder"), work + QStringLiteral("/logs/"), work + QStringLiteral("/logs/"));
        for (const char *theme : {"system", "light", "dark"})
            row(qPrintable(QStringLiteral("theme %1").arg(QLatin1String(theme))), QStringLiteral("theme"),
                QLatin1String(theme), QLatin1String(theme));
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // What the settings given store, each value as text.
        saveSettings(settings());
        m_given.clear();
        QSettings store;
        for (const QString &name : store.allKeys())
            m_given[name] = store.value(name).toString();
        // Emptied again, so that what is compared below was saved from the dialog and is not left
        // over from this first save.
        store.clear();
        SettingsDialog dialog(settings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget *widget = SettingsTest::field(&dialog, field);
        QVERIFY(widget);
        clickPage(&dialog, pageOf(&dialog, widget));
        setField(widget, typed);
        QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
        QVERIFY2(dialog.result() == QDialog::Accepted, qPrintable(errorLabel(&dialog)->text()));
        saveSettings(dialog.settings());
        QCOMPARE(QSettings().value(key).toString(), stored);

        SettingsDialog again(loadSettings());
        QCOMPARE(fieldValue(SettingsTest::field(&again, field)), shown);
        // The other values are kept as they were given.
        QSettings kept;
        // The key is put before both values so a failure names the setting: `proxy=a` against
        // `proxy=b`. A key that has gone missing reads as empty, and keys the dialog adds are not
        // looked at.
        for (auto it = m_given.cbegin(); it != m_given.cend(); ++it) {
            if (it.key() != key)
                QCOMPARE(it.key() + QLatin1Char('=') + kept.value(it.key()).toString(),
                         it.key() + QLatin1Char('=') + it.value());
        }
    }

    // Any number from 1 to 16 is taken as typed; one outside is refused in
    // words and left as typed, whether OK is clicked or Enter pressed, and
    // after the page was left and come back to.
    void numbersOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<int>("value"); // 0: refused
        QTest::addColumn<QString>("error");
        const QString at = QStringLiteral("parallelDownloads");
        const QString range = QStringLiteral("Downloads at once takes a whole number from 1 to 16");
        QTest::newRow("1") << at << QStringLiteral("1") << false << 1 << QString();
        QTest::newRow("10") << at << QStringLiteral("10") << false << 10 << QString();
        QTest::newRow("10 and Enter") << at << QStringLiteral("10") << true << 10 << QString();
        QTest::newRow("16") << at << QStringLiteral("16") << false << 16 << QString();
        // 0 and 17 are the nearest numbers outside 1 to 16. 100 has one digit more than 16: a box
        // that stopped at two digits would make it 10 and take it.
        QTest::newRow("0") << at << QStringLiteral("0") << false << 0 << range + QStringLiteral(", not 0.");
        QTest::newRow("17") << at << QStringLiteral("17") << false << 0 << range + QStringLiteral(", not 17.");
        QTest::newRow("17 and Enter") << at << QStringLiteral("17") << true << 0 << range + QStringLiteral(", not 17.");
        QTest::newRow("100") << at << QStringLiteral("100") << false << 0 << range + QStringLiteral(", not 100.");
        QTest::newRow("audio 600")
            << QStringLiteral("audioKbps") << QStringLiteral("600") << false << 0
            << QStringLiteral("The audio bit rate takes a whole number from 8 to 512, not 600.");
    }

    void numbersOutOfRangeAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(int, value);
        QFETCH(QString, error);
        SettingsDialog dialog(settings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *box = SettingsTest::field<QSpinBox>(&dialog, field);
        QVERIFY(box);
        setField(box, typed);
        QCOMPARE(box->cleanText(), typed);
        // Hidden with its page and shown again, the box keeps the text.
        clickPage(&dialog, kPages[1]);
        clickPage(&dialog, kPages[0]);
        // Leaving the page takes the focus from the box, and there a plain QSpinBox interprets its
        // text and may put a number of the range in its place.
        QCOMPARE(box->cleanText(), typed);
        if (enter) {
            // Return is pressed in the box, so it has to travel from there to the dialog to count
            // as OK.
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
        }
        if (value > 0) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(field == QLatin1String("audioKbps") ? dialog.settings().audioKbps
                                                         : dialog.settings().parallelDownloads,
                     value);
            saveSettings(dialog.settings());
            // Rows with a value above 0 are all about parallelDownloads; one for audioKbps would
            // need its own member read back here.
            QCOMPARE(loadSettings().parallelDownloads, value);
            return;
        }
        // A dialog that is still open also has the result Rejected, so isVisible() is what tells a
        // refusal from a dialog that closed.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(errorLabel(&dialog)->text(), error);
        QVERIFY(errorLabel(&dialog)->isVisible());
        QCOMPARE(box->cleanText(), typed);
        QVERIFY(hasFocusIn(box));
        // The row's name becomes part of the file name, with dashes for spaces: `17 and Enter`
        // gives settings-refused-17-and-Enter.png.
        saveScreenshot(&dialog, QStringLiteral("settings-refused-%1.png")
                                    .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    }

    // The arrow keys step within the range, and bring a number typed
    // outside back into it.
    void arrowsStayInTheRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("15 up") << QStringLiteral("15") << int(Qt::Key_Up) << 16;
        QTest::newRow("16 up") << QStringLiteral("16") << int(Qt::Key_Up) << 16;
        QTest::newRow("2 down") << QStringLiteral("2") << int(Qt::Key_Down) << 1;
        QTest::newRow("1 down") << QStringLiteral("1") << int(Qt::Key_Down) << 1;
        // A number outside goes to the nearest bound instead of one step on: 40 up is 16, not 41,
        // and 0 down is 1.
        QTest::newRow("40 up") << QStringLiteral("40") << int(Qt::Key_Up) << 16;
        QTest::newRow("0 down") << QStringLiteral("0") << int(Qt::Key_Down) << 1;
        // Page Up is ten steps, so 10 would become 20 and stops at 16.
        QTest::newRow("10 page up") << QStringLiteral("10") << int(Qt::Key_PageUp) << 16;
    }

    void arrowsStayInTheRange()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, value);
        SettingsDialog dialog(settings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *box = field<QSpinBox>(&dialog, QStringLiteral("parallelDownloads"));
        setField(box, typed);
        QTest::keyClick(box, Qt::Key(key));
        QCOMPARE(box->value(), value);
        QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().parallelDownloads, value);
    }

    // A count kept by an older version or edited by hand is brought into
    // the range; so is an unknown theme.
    void storedValuesAreBounded_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("10 at once") << QStringLiteral("parallelDownloads") << QStringLiteral("10") << QStringLiteral("10");
        QTest::newRow("16 at once") << QStringLiteral("parallelDownloads") << QStringLiteral("16") << QStringLiteral("16");
        // A number goes to the bound it lies beyond, 40 to 16 and 0 to 1, while a theme that is
        // not known falls back to one fixed name.
        QTest::newRow("40 at once") << QStringLiteral("parallelDownloads") << QStringLiteral("40") << QStringLiteral("16");
        QTest::newRow("0 at once") << QStringLiteral("parallelDownloads") << QStringLiteral("0") << QStringLiteral("1");
        QTest::newRow("dark") << QStringLiteral("theme") << QStringLiteral("dark") << QStringLiteral("dark");
        QTest::newRow("unknown theme") << QStringLiteral("theme") << QStringLiteral("purple") << QStringLiteral("system");
        // A null string: the test then writes no key, which is the state of a first start.
        QTest::newRow("no theme") << QStringLiteral("theme") << QString() << QStringLiteral("system");
    }

    void storedValuesAreBounded()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        if (!stored.isNull())
            QSettings().setValue(key, stored);
        const GuiSettings s = loadSettings();
        QCOMPARE(key == QLatin1String("theme") ? s.theme : QString::number(s.parallelDownloads), loaded);
        // The dialog shows it as loaded.
        SettingsDialog dialog(s);
        QCOMPARE(fieldValue(field(&dialog, key == QLatin1String("theme") ? key : QStringLiteral("parallelDownloads"))),
                 loaded);
    }

    // A refused value on a page that is not shown brings its page up with
    // the field focused, and says why in plain text below it.
    void refusalShowsThePageAndFocusesTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("error");
        const QString file = writeFile(m_work.path() + QStringLiteral("/a-file"), "x");
        const QString missing = m_work.path() + QStringLiteral("/missing/node");
        QTest::newRow("download folder") << QStringLiteral("destination") << file << kPages[0]
                                         << QStringLiteral("The download folder is a file, not a folder: %1.").arg(file);
        // Compared with startsWith(), so a row may give just the beginning of the message, as this
        // one does.
        QTest::newRow("template") << QStringLiteral("nameTemplate") << QStringLiteral("../{title}") << kPages[0]
                                  << QStringLiteral("The file-name template");
        QTest::newRow("downloads at once") << QStringLiteral("parallelDownloads") << QStringLiteral("0") << kPages[0]
                                           << QStringLiteral("Downloads at once takes a whole number from 1 to 16, not 0.");
        QTest::newRow("proxy") << QStringLiteral("proxy") << QStringLiteral("socks5://127.0.0.1:1080") << kPages[1]
                               << QStringLiteral("The proxy");
        // The typed tags have to come back in the message as they are; a label that took them for
        // markup would show a bold word instead.
        QTest::newRow("speed limit") << QStringLiteral("limitRate") << QStringLiteral("<b>fast</b>") << kPages[1]
                                     << QStringLiteral("The download speed limit <b>fast</b> is not a rate such as "
                                                       "500K, 1.5M or 800000.");
        QTest::newRow("cookies file") << QStringLiteral("cookiesFile") << m_work.path() << kPages[1]
                                      << QStringLiteral("The cookies file is not a readable file: %1.").arg(m_work.path());
        QTest::newRow("JavaScript runtime") << QStringLiteral("jsRuntime") << missing << kPages[2]
                                            << QStringLiteral("The JavaScript runtime ");
        QTest::newRow("thumbnails folder") << QStringLiteral("thumbnailsFolder") << file << kPages[3]
                                           << QStringLiteral("The thumbnails folder is a file, not a folder: %1.").arg(file);
        QTest::newRow("log folder") << QStringLiteral("logFolder") << file << kPages[3]
                                    << QStringLiteral("The log folder is a file, not a folder: %1.").arg(file);
    }

    void refusalShowsThePageAndFocusesTheField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, page);
        QFETCH(QString, error);
        SettingsDialog dialog(settings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget *widget = SettingsTest::field(&dialog, field);
        QCOMPARE(pageOf(&dialog, widget), page);
        clickPage(&dialog, page);
        setField(widget, typed);
        // OK is pressed from the last page.
        clickPage(&dialog, kPages.last());
        // The rows cover the first four pages, so the last one hides every field typed into. A row
        // for a field of the Appearance page would fail here and needs another page to press OK
        // from.
        QVERIFY(!widget->isVisible());
        QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(currentPage(&dialog), page);
        // The list and the stack are separate widgets, and both have to move: a stack turned alone
        // would leave the list pointing at the last page.
        QCOMPARE(pageList(&dialog)->currentRow(), kPages.indexOf(page));
        QVERIFY(widget->isVisible());
        QVERIFY(hasFocusIn(widget));
        QLabel *label = errorLabel(&dialog);
        QVERIFY(label->isVisible());
        // text() gives the raw string in either format, so only the format itself shows that
        // `<b>fast</b>` appears as typed.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY2(label->text().startsWith(error), qPrintable(label->text()));
        QCOMPARE(fieldValue(widget), typed);
    }

    // Every field has a label that takes the focus to it, a name for a
    // screen reader and a tool tip; every path has a Browse button.
    void fieldsHaveLabelsNamesAndTips()
    {
        SettingsDialog dialog(settings());
        QList<const QWidget *> buddies;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            buddies << label->buddy();
        const QList<QWidget *> fields = inputFields(&dialog);
        // Guards the loop below against a search that finds too little. A new field on any page
        // changes this number, and a new text field the one at the end of dialogFitsTheScreen() as
        // well.
        QCOMPARE(fields.size(), 15);
        for (const QWidget *widget : fields) {
            const char *name = qPrintable(widget->objectName());
            QVERIFY2(!widget->objectName().isEmpty(), qPrintable(widget->metaObject()->className()));
            QVERIFY2(!widget->toolTip().isEmpty(), name);
            // A box to tick carries its label as its own text, so it needs neither a buddy nor a
            // separate name.
            if (auto *tick = qobject_cast<const QCheckBox *>(widget)) {
                QVERIFY2(!tick->text().isEmpty(), name);
                continue;
            }
            QVERIFY2(!widget->accessibleName().isEmpty(), name);
            QVERIFY2(buddies.contains(widget), name);
        }
        const QStringList paths{QStringLiteral("destination"), QStringLiteral("cookiesFile"),
                                QStringLiteral("cookiesProfile"), QStringLiteral("jsRuntime"), QStringLiteral("ffmpeg"),
                                QStringLiteral("thumbnailsFolder"), QStringLiteral("logFolder")};
        for (const QString &path : paths) {
            // A field and its Browse button have to share a parent of their own: with a whole page
            // as the parent, findChild() would answer the same button for every path on it.
            QWidget *row = field(&dialog, path)->parentWidget();
            auto *browse = row->findChild<QPushButton *>();
            QVERIFY2(browse && browse->text() == QLatin1String("Browse..."), qPrintable(path));
            QVERIFY2(!browse->accessibleName().isEmpty() && !browse->toolTip().isEmpty(), qPrintable(path));
        }
    }

    // Browse opens a file dialog where the field points and puts its
    // choice into the field.
    void browseFillsTheField_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("folder");
        QTest::newRow("download folder") << QStringLiteral("browseDestination") << QStringLiteral("destination") << true;
        QTest::newRow("cookies file") << QStringLiteral("browseCookiesFile") << QStringLiteral("cookiesFile") << false;
        QTest::newRow("browser profile") << QStringLiteral("browseCookiesProfile") << QStringLiteral("cookiesProfile")
                                         << true;
        QTest::newRow("JavaScript runtime") << QStringLiteral("browseJsRuntime") << QStringLiteral("jsRuntime") << false;
        QTest::newRow("ffmpeg") << QStringLiteral("browseFfmpeg") << QStringLiteral("ffmpeg") << false;
        QTest::newRow("thumbnails folder") << QStringLiteral("browseThumbnailsFolder")
                                           << QStringLiteral("thumbnailsFolder") << true;
        QTest::newRow("log folder") << QStringLiteral("browseLogFolder") << QStringLiteral("logFolder") << true;
    }

    void browseFillsTheField()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(bool, folder);
        const QString start = m_work.path() + QStringLiteral("/browse-from");
        const QString chosen = m_work.path() + QStringLiteral("/browse-to");
        QVERIFY(QDir().mkpath(start) && QDir().mkpath(chosen));
        QVERIFY(!writeFile(start + QStringLiteral("/was"), "x").isEmpty());
        QVERIFY(!writeFile(chosen + QStringLiteral("/picked"), "x").isEmpty());
        // For a file row the field names a file inside `start`, so in both cases the dialog has to
        // open at `start`: at the folder itself, or at the folder around the file.
        const QString from = folder ? start : start + QStringLiteral("/was");
        const QString to = folder ? chosen : chosen + QStringLiteral("/picked");

        SettingsDialog dialog(settings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *edit = SettingsTest::field<QLineEdit>(&dialog, field);
        clickPage(&dialog, pageOf(&dialog, edit));
        edit->setText(from);
        QString openedAt;
        const bool opened = onModalDialog(
            [&] { QTest::mouseClick(SettingsTest::field<QPushButton>(&dialog, button), Qt::LeftButton); },
            [&](QWidget *modal) {
                auto *files = qobject_cast<QFileDialog *>(modal);
                // Another kind of dialog is closed so the click can return; openedAt then stays
                // empty and the comparison with `start` fails.
                if (!files) {
                    modal->close();
                    return;
                }
                openedAt = files->directory().absolutePath();
                files->selectFile(to);
                // accept() is protected in QFileDialog but public in QDialog; being virtual, the
                // call through the base still runs the file dialog's own, which takes over the
                // selection.
                static_cast<QDialog *>(files)->accept(); // as its Choose or Open button does
            });
        QVERIFY(opened);
        QCOMPARE(openedAt, start);
        QCOMPARE(edit->text(), to);
    }

    // The Engine page is the engine's own page: the packed version, and the
    // check through the calls the dialog was given.
    void enginePageChecksForAnUpdate()
    {
        // Both calls are answered here, so the test neither asks a server nor changes the engine;
        // what it checks is the way from the button to `check` and back to the labels.
        EngineActions actions;
        actions.check = [](const QString &library) {
            EngineCheckResult result;
            result.packed = readEngineInfo(library).version;
            result.newest = QStringLiteral("2099.01.01");
            result.suite = QStringLiteral("unstable");
            return result;
        };
        actions.update = [](const QString &, const EngineCheckResult &) {
            EngineInstallResult result;
            result.error = QStringLiteral("not in this test");
            return result;
        };
        SettingsDialog dialog(settings(), nullptr, actions);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickPage(&dialog, kPages[2]);
        auto *page = dialog.findChild<EnginePage *>();
        QVERIFY(page && page->isVisible());
        QCOMPARE(pageOf(&dialog, page), kPages[2]);
        const QString packed = readEngineInfo(libraryFile()).version;
        QVERIFY(!packed.isEmpty());
        QVERIFY2(page->findChild<QLabel *>(QStringLiteral("engineVersion"))->text().contains(packed),
                 qPrintable(page->findChild<QLabel *>(QStringLiteral("engineVersion"))->text()));
        QSignalSpy finished(page, &EnginePage::finished);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("checkEngine")), Qt::LeftButton);
        // wait() counts only signals that come after it starts, so the check has to finish through
        // the event loop and not within the click itself. It gives up after 30 seconds.
        QVERIFY(finished.wait(30000));
        const QString outcome = page->findChild<QLabel *>(QStringLiteral("outcome"))->text();
        QVERIFY2(outcome.contains(QLatin1String("2099.01.01")), qPrintable(outcome));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("updateEngine"))->isVisible());
    }

    // Dark and light give their own colours through Fusion; system puts the
    // platform's style and palette back.
    void themeSetsThePalette()
    {
        const QColor original = QApplication::palette().color(QPalette::Window);
        const QString originalStyle = QApplication::style()->objectName();
        // A window that is already open shows whether a theme reaches existing widgets and not
        // just the application's palette.
        QWidget window;
        window.show();
        applyTheme(QStringLiteral("dark"));
        // Lightness runs from 0 to 255. The bounds of 80 and 180 leave the theme free to change
        // its shades, but keep background and text at least 100 apart.
        QVERIFY2(QApplication::palette().color(QPalette::Window).lightness() < 80,
                 qPrintable(QApplication::palette().color(QPalette::Window).name()));
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 180);
        QVERIFY(QApplication::palette().color(QPalette::Base).lightness() < 80);
        QVERIFY(window.palette().color(QPalette::Window).lightness() < 80);
        QCOMPARE(QApplication::style()->objectName(), QStringLiteral("fusion"));
        applyTheme(QStringLiteral("light"));
        QVERIFY2(QApplication::palette().color(QPalette::Window).lightness() > 180,
                 qPrintable(QApplication::palette().color(QPalette::Window).name()));
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() < 80);
        QCOMPARE(QApplication::style()->objectName(), QStringLiteral("fusion"));
        // Light may look much like the system's own colours, so dark comes first: a system theme
        // that did nothing would then be noticed.
        applyTheme(QStringLiteral("dark"));
        applyTheme(QStringLiteral("system"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), original);
        QCOMPARE(window.palette().color(QPalette::Window), original);
        QCOMPARE(QApplication::style()->objectName(), originalStyle);
        // A name the program does not know is the system's look too.
        applyTheme(QStringLiteral("dark"));
        applyTheme(QStringLiteral("purple"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), original);
    }

    // An unticked box in a list (the subtitles' languages) stands out from
    // the list's colour in every theme.
    void listCheckBoxesShowInEveryTheme()
    {
        for (const char *theme : {"light", "dark"}) {
            applyTheme(QString::fromLatin1(theme));
            QListWidget list;
            auto *item = new QListWidgetItem(QStringLiteral("en"), &list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            list.resize(200, 60);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            // The view draws the item through an option like this one. Filling in the same
            // rectangle and features makes the style answer where the box is; without
            // HasCheckIndicator it would leave no room for one.
            QStyleOptionViewItem option;
            option.initFrom(&list);
            option.rect = list.visualItemRect(item);
            option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            option.text = item->text();
            const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
            QVERIFY(box.isValid());
            const QImage shown = list.viewport()->grab(box).toImage();
            const int base = list.palette().color(QPalette::Base).lightness();
            int strongest = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    strongest = std::max(strongest, std::abs(shown.pixelColor(x, y).lightness() - base));
            // One pixel that differs enough will do. With a white base of 255, something in the
            // box has to be at 195 or darker.
            QVERIFY2(strongest >= 60, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(theme)).arg(strongest)));
        }
        // The theme belongs to the whole application, so it is put back for the tests that follow.
        applyTheme(QStringLiteral("system"));
    }

    // The dialog fits a 800x600 screen with every field whole and wide
    // enough for a path, and its fields grow with it up to a large screen.
    void dialogFitsTheScreen()
    {
        SettingsDialog dialog(settings());
        // sizeHint() leaves out the window's frame, and 560 keeps 40 of the 600 pixels of height
        // for it.
        QVERIFY2(dialog.sizeHint().width() <= 800 && dialog.sizeHint().height() <= 560,
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.sizeHint().width()).arg(dialog.sizeHint().height())));
        const QSize screen = dialog.screen()->availableSize();
        QVERIFY(dialog.width() <= screen.width() && dialog.height() <= screen.height());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QMap<QString, int> narrow;
        // The order matters: the passes at a width of 800 fill `narrow`, which the last one
        // compares with. The second takes the dialog's smallest height but no less than 800 in
        // width, so the tightest layout is tried too.
        for (const QSize &size : {QSize(800, 600), dialog.minimumSizeHint().expandedTo(QSize(800, 0)), QSize(1600, 1000)}) {
            dialog.resize(size);
            // A size below the dialog's minimum would be raised by resize(), and the test would
            // measure another size than it names.
            QCOMPARE(dialog.size(), size);
            for (const QString &page : kPages) {
                clickPage(&dialog, page);
                // Lets pending layout events run, so the positions read below are those of the
                // page just shown.
                QTest::qWait(0);
                for (QWidget *widget : inputFields(&dialog)) {
                    if (!widget->isVisible())
                        continue;
                    const QString name = widget->objectName();
                    const QRect at(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
                    QVERIFY2(dialog.rect().contains(at), qPrintable(name));
                    QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), qPrintable(name));
                    // Of the 800 pixels the last pass adds, each text field has to get more than
                    // 400: one 250 wide at first must be over 650 then.
                    if (qobject_cast<QLineEdit *>(widget)) {
                        QVERIFY2(widget->width() >= 250, qPrintable(QStringLiteral("%1: %2").arg(name).arg(widget->width())));
                        if (size.width() == 800)
                            narrow[name] = widget->width();
                        else if (size.width() == 1600)
                            QVERIFY2(widget->width() > narrow.value(name) + 400, qPrintable(name));
                    }
                }
                for (const QLabel *label : dialog.findChildren<QLabel *>()) {
                    // A label that wraps may well be narrower than its hint and just grow taller,
                    // so only single-line ones are measured.
                    if (label->isVisible() && !label->wordWrap())
                        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
                }
                for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
                    if (button->isVisible())
                        QVERIFY2(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size())),
                                 qPrintable(button->text()));
                }
            }
        }
        // Shows that the checks on text fields were not passed by skipping them as invisible: each
        // of the 10 was seen and measured on its page.
        QCOMPARE(narrow.size(), 10);
    }

    // Opened from the window, the dialog shows the folder of the window's
    // Folder field; what it takes goes back there, and its theme applies
    // at once.
    void windowTakesTheFolderAndTheTheme()
    {
        // The copy is made before the session sends descriptor 2 into its log, so it still leads
        // to the original standard error.
        EngineSession session(m_work.path() + QStringLiteral("/log/"), ::dup(STDERR_FILENO));
        MainWindow window(session, settings());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *folder = window.findChild<QLineEdit *>(QStringLiteral("folder"));
        QCOMPARE(folder->text(), settings().destination);
        const QString typed = m_work.path() + QStringLiteral("/typed-in-the-window/");
        folder->setText(typed);
        QAction *open = nullptr;
        // The entry sits in the menu bar itself, not in a menu, and is found by its text with the
        // mnemonic's ampersand, so renaming it breaks this search.
        for (QAction *action : window.menuBar()->actions()) {
            if (action->text() == QLatin1String("&Settings..."))
                open = action;
        }
        QVERIFY(open);
        const QColor original = QApplication::palette().color(QPalette::Window);

        const QString chosen = m_work.path() + QStringLiteral("/chosen");
        QString shown;
        const bool opened = onModalDialog([open] { open->trigger(); }, [&](QWidget *modal) {
            shown = fieldValue(field(modal, QStringLiteral("destination")));
            setField(field(modal, QStringLiteral("destination")), chosen);
            // The theme's page is not brought up first: setField() changes a list without the
            // focus, so it works while hidden.
            setField(field(modal, QStringLiteral("theme")), QStringLiteral("dark"));
            okButton(modal)->click();
        });
        QVERIFY(opened);
        QCOMPARE(shown, typed);
        QCOMPARE(folder->text(), chosen + QLatin1Char('/'));
        QCOMPARE(loadSettings().destination, chosen + QLatin1Char('/'));
        QCOMPARE(loadSettings().theme, QStringLiteral("dark"));
        QVERIFY(window.palette().color(QPalette::Window).lightness() < 80);
        saveScreenshot(&window, QStringLiteral("settings-dark-window.png"));

        // Cancelled, nothing changes.
        QVERIFY(onModalDialog([open] { open->trigger(); }, [&](QWidget *modal) {
            setField(field(modal, QStringLiteral("theme")), QStringLiteral("system"));
            // Both values differ from those in force, so a dialog that passed them on before OK
            // would show in the checks below.
            setField(field(modal, QStringLiteral("destination")), m_work.path());
            qobject_cast<QDialog *>(modal)->reject();
        }));
        QCOMPARE(folder->text(), chosen + QLatin1Char('/'));
        QVERIFY(window.palette().color(QPalette::Window).lightness() < 80);

        QVERIFY(onModalDialog([open] { open->trigger(); }, [&](QWidget *modal) {
            // Back through the dialog and not by applyTheme(), which checks the way back and
            // leaves the system's look to whatever runs next.
            setField(field(modal, QStringLiteral("theme")), QStringLiteral("system"));
            okButton(modal)->click();
        }));
        QCOMPARE(window.palette().color(QPalette::Window), original);
        QCOMPARE(loadSettings().theme, QStringLiteral("system"));
    }
};

// Takes the place of QTEST_MAIN, because the report has to be led elsewhere before the tests
// start.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QSettings() finds its file by these two names, so they are set before the tests create one.
    QApplication::setOrganizationName(QStringLiteral("Reelsift"));
    QApplication::setApplicationName(QStringLiteral("reelsift-settings-test"));
    // An engine session sends descriptors 1 and 2 into the library's log;
    // the test's own report goes to a copy of standard output.
    const int report = ::dup(STDOUT_FILENO);
    QStringList arguments = QCoreApplication::arguments();
    // QtTest's -o takes a file and a format. With a copy numbered 5 the report goes as plain text
    // to /dev/fd/5, which stays on the first standard output while descriptor 1 leads to the log.
    // It comes after the arguments given by the caller, which still apply.
    arguments << QStringLiteral("-o") << QStringLiteral("/dev/fd/%1,txt").arg(report);
    SettingsTest test;
    return QTest::qExec(&test, arguments);
}

#include "settings_test.moc"
