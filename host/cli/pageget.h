#pragma once

#include "commandline.h"
#include "documentfacts.h"
#include "entrydownload.h"

#include <QObject>
#include <QSet>
#include <QVector>

class EngineSession;
class ParserJob;
class StopSignals;

// One download of a run, named for the summary: "entry 2", the page's
// address, or both.
struct ItemResult {
    QString label;
    DownloadResult result;
};

// reelsift get for one page: reads it and downloads the videos the options
// choose, one after the other; one that fails does not stop the next.
class PageGet : public QObject
{
    Q_OBJECT
public:
    // `withAddress`: the labels name the page, for a run of several pages.
    PageGet(const Options &options, const QString &url, bool withAddress, const EngineSession &session,
            const StopSignals &stopSignals, QSet<QString> &claimed, bool showProgress, QObject *parent = nullptr);

    void start();
    // Stops the reading or the running download; no further one starts.
    void stop();
Q_SIGNALS:
    // For each video chosen as its download ends, or once for the page when
    // it could not be read or has none of them.
    void itemFinished(const ItemResult &item);
    void finished();

private:
    void onParsed();
    void startNext();
    void onEntryDone();
    QString label(int entry) const;
    void finishPage(int exitCode, const QString &message, const QString &reason);

    const Options &m_options;
    QString m_url;
    bool m_withAddress = false;
    const EngineSession &m_session;
    const StopSignals &m_stopSignals;
    QSet<QString> &m_claimed;
    bool m_showProgress = true;
    ParserJob *m_parser = nullptr;
    EntryDownload *m_entry = nullptr;
    QVector<int> m_chosen;
    QVector<NameFields> m_fields;
    QList<DocumentFacts> m_facts; // in the records' order, where the document tells
    int m_next = 0;
};
