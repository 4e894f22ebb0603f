#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkProxy>
#include <QString>

// Fetches the pictures of one parser job's videos and stores each as a JPEG
// file named after its video's title. All fetches of one fetcher share one
// time budget, which starts with the first fetch.
class ThumbnailFetcher
{
public:
    // `folder` is put before each file name as it stands, so it normally ends
    // in a separator. `proxy` is "host:port" of an HTTP proxy, or empty for
    // the application's proxy.
    ThumbnailFetcher(QString folder, const QString &proxy);

    // Fetches the picture at `address` and stores it as FOLDER + `title`
    // without spaces + ".jpg". Returns that file's path, or an empty text when
    // nothing was stored: no address, a title that cannot name a file there,
    // or a fetch that failed, timed out or gave no picture. A failed fetch
    // also removes the earlier file of that name.
    QString fetch(const QString &address, const QString &title);

    // The Cookie header to send with the picture at each address.
    void setCookies(QHash<QString, QByteArray> cookies) { m_cookies = std::move(cookies); }

private:
    QString m_folder;
    QHash<QString, QByteArray> m_cookies;
    QNetworkProxy m_proxy;
    QDeadlineTimer m_budget;
    bool m_budgetStarted = false;
};
