#pragma once

#include "downloaditem.h"

#include <QObject>

class DownloadList;
class QSystemTrayIcon;
class QWidget;

// What to tell the desktop of a download that ended while `windowSeen` is
// false (the window hidden or minimised): a line of plain text, or empty
// when there is nothing to tell.
QString downloadNoticeText(bool windowSeen, DownloadItem::State state, const QString &file);

// Tells the desktop when a download of `downloads` ends while `window` is
// out of sight: in the system tray's balloon when there is an X11 tray, else
// as a freedesktop notification on the session bus when there is one, else
// not.
class DownloadNotice : public QObject
{
    Q_OBJECT
public:
    DownloadNotice(QWidget *window, DownloadList *downloads);

    // Sends `text` the first way the desktop offers; answers false when it
    // offers none.
    bool send(const QString &text);

private:
    void onEnded(DownloadItem *item);

    QWidget *m_window = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
};
