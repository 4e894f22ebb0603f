#pragma once

#include "commandline.h"
#include "pageget.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>

class EngineSession;
class StopSignals;

// reelsift get: the pages of the command line and the batch file, up to
// --jobs of them at once, each with the videos the options choose. A run of
// one download says how it ended as that download does; a run of several
// ends with a summary.
class GetCommand : public QObject
{
    Q_OBJECT
public:
    GetCommand(Options options, const EngineSession &session, const StopSignals &stopSignals,
               QObject *parent = nullptr);

    void start();

Q_SIGNALS:
    void done(int exitCode);

private:
    void startPages();
    void onItemFinished(const ItemResult &item);
    void onPageFinished();
    void onStopRequested();
    void finishRun();

    Options m_options;
    const EngineSession &m_session;
    const StopSignals &m_stopSignals;
    QStringList m_addresses;
    int m_nextAddress = 0;
    bool m_several = false;
    QSet<QString> m_claimed; // the files of every download of the run
    QVector<PageGet *> m_running;
    QVector<ItemResult> m_items;
};
