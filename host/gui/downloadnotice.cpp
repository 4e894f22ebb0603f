#include "downloadnotice.h"

#include "downloadlist.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>

namespace {

constexpr int kShownMs = 10000;

// The freedesktop notification. Its summary is plain text by the protocol,
// while its body may be read as markup: the file's name goes in the summary.
bool notifyOnSessionBus(const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Reelsift") << 0u << QStringLiteral("reelsift-gui") << text << QString() << QStringList()
         << QVariantMap() << kShownMs;
    // No answer is awaited: a desktop without a notification server leaves
    // the window as it is.
    return bus.send(call);
}

// Where a StatusNotifier watcher runs, Qt's tray icon speaks D-Bus and
// sends a balloon's message as a notification's body, which may be read as
// markup: there the notification is sent directly instead.
bool trayIsOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

QString downloadNoticeText(bool windowSeen, DownloadItem::State state, const QString &file)
{
    if (windowSeen)
        return {};
    const QString name = QFileInfo(file).fileName();
    if (state == DownloadItem::State::Done)
        return DownloadNotice::tr("Downloaded %1").arg(name);
    if (state == DownloadItem::State::Failed)
        return DownloadNotice::tr("Download of %1 failed").arg(name);
    return {};
}

DownloadNotice::DownloadNotice(QWidget *window, DownloadList *downloads)
    : QObject(window)
    , m_window(window)
{
    connect(downloads, &DownloadList::itemEnded, this, &DownloadNotice::onEnded);
}

bool DownloadNotice::send(const QString &text)
{
    // The balloon of an X11 tray shows its message as plain text.
    if (QSystemTrayIcon::isSystemTrayAvailable() && !trayIsOnTheBus()) {
        if (!m_tray)
            m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->show();
        m_tray->showMessage(QStringLiteral("Reelsift"), text, QSystemTrayIcon::Information, kShownMs);
        return true;
    }
    return notifyOnSessionBus(text);
}

void DownloadNotice::onEnded(DownloadItem *item)
{
    const bool seen = m_window->isVisible() && !m_window->isMinimized();
    const QString file = item->state() == DownloadItem::State::Done ? item->resultFile()
                                                                   : item->request().folder + item->request().name;
    if (const QString text = downloadNoticeText(seen, item->state(), file); !text.isEmpty())
        send(text);
}
