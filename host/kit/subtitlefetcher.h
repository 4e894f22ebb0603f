#pragma once

#include "documentfacts.h"

#include <QObject>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches subtitle tracks into files, one after the other: only http and
// https addresses (redirects too), at most MaxSubtitleBytes each, each file
// new (never over a file or through a link that is there).
class SubtitleFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxSubtitleBytes = 16 * 1024 * 1024;
    static constexpr int TimeoutSeconds = 60;

    explicit SubtitleFetcher(QObject *parent = nullptr);

    // `files` are the files for `tracks`, one each. `proxy` as the library
    // takes it ("host:port" or empty).
    void start(const QList<SubtitleTrack> &tracks, const QStringList &files, const QString &proxy);
    void stop();

    // Once finished(): the files written, and why each other track is not.
    const QStringList &writtenFiles() const { return m_written; }
    const QStringList &failures() const { return m_failures; }

Q_SIGNALS:
    void finished();

private:
    void fetchNext();
    void onReadyRead();
    void onFinished();
    void fail(const QString &why);

    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    QList<SubtitleTrack> m_tracks;
    QStringList m_files;
    int m_next = 0;
    QByteArray m_data;
    bool m_tooLarge = false;
    bool m_stopped = false;
    QStringList m_written;
    QStringList m_failures;
};
