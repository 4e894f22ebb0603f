// The window's menus and its shortcuts.

#include "mainwindow.h"

#include "abouttext.h"
#include "batchfinder.h"
#include "downloadlist.h"
#include "libraryhome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace {

// With no focused widget the pointer is null, each cast gives null and the answer is false.
bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTextEdit *>(widget);
}

} // namespace

void MainWindow::makeMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(tr("Download a &list..."), this, &MainWindow::editList)
        ->setObjectName(QStringLiteral("downloadList"));
    file->addSeparator();
    QAction *quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    menuBar()
        ->addAction(tr("&Settings..."), this, &MainWindow::editSettings)
        ->setObjectName(QStringLiteral("settings"));
    menuBar()->addAction(tr("&Engine..."), this, &MainWindow::showEngine)->setObjectName(QStringLiteral("engine"));
    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(tr("&About Reelsift"), this, &MainWindow::showAbout)->setObjectName(QStringLiteral("about"));

    auto *address = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    // Selecting the whole address lets the next typing or paste replace it.
    connect(address, &QShortcut::activated, this, [this] {
        m_address->setFocus(Qt::ShortcutFocusReason);
        m_address->selectAll();
    });
    // A text field takes Ctrl+V itself; anywhere else it finds what was copied.
    auto *paste = new QShortcut(QKeySequence::Paste, this);
    connect(paste, &QShortcut::activated, this, [this] {
        // Without this check, a paste meant for a text field could start a find and clear the
        // videos shown.
        if (isTextField(QApplication::focusWidget()))
            return;
        find(QApplication::clipboard()->text());
    });
}

// exec() keeps the box on the stack until it is closed. As a child of the window it is among the
// dialogs that quitNow rejects.
void MainWindow::showAbout()
{
    QMessageBox box(QMessageBox::NoIcon, tr("About Reelsift"), aboutText(libraryFile()), QMessageBox::Close, this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64));
    box.exec();
}

// An empty address only brings the window to the front; any other starts a find, which replaces
// the one running.
void MainWindow::comeForward(const QString &address)
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    if (!address.isEmpty())
        find(address);
}

// Dialogs are rejected first, then the batch is stopped, and only then are the downloads counted,
// so the batch cannot add one after the count.
void MainWindow::quitNow()
{
    // An open question or dialog is answered "no".
    for (QDialog *dialog : findChildren<QDialog *>()) {
        // Dialogs that exist but are hidden have no question open and are left alone.
        if (dialog->isVisible())
            dialog->reject();
    }
    if (m_batch)
        m_batch->stop(); // no more downloads are added
    if (m_downloads->activeCount() == 0) {
        close();
        return;
    }
    stopDownloadsAndClose();
}

// Asks the downloads to stop but does not close the window itself. A second call while m_closing
// is set does nothing.
void MainWindow::stopDownloadsAndClose()
{
    if (m_closing)
        return;
    // Set before stopAll, so that whatever the stopping sets off at once already sees that the
    // window is closing.
    m_closing = true;
    showMessage(tr("Stopping the downloads ..."));
    m_downloads->stopAll();
}
