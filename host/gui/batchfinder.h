#pragma once

#include "foundvideo.h"
#include "parserjob.h"

#include <QObject>
#include <QStringList>

class EngineSession;

// What one address of a list gave: its videos, or why it gave none.
struct FoundAddress {
    QString address;
    QList<FoundVideo> videos;
    QString failure; // the message for the user when no video was found
};

// Finds the videos at each address of a list, one address after another,
// for the window to download them all. A stop ends the find running and
// leaves the rest.
class BatchFinder : public QObject
{
    Q_OBJECT
public:
    // `request` is what each find is given, with its address set per find.
    BatchFinder(const EngineSession &session, ParserJob::Request request, QStringList addresses,
                QObject *parent = nullptr);

    void start();
    void stop();
    int count() const { return m_addresses.size(); }
    // How many addresses have been found or have failed.
    int done() const { return m_next - (m_job ? 1 : 0); }
    QString current() const { return m_job ? m_addresses.value(m_next - 1) : QString(); }

Q_SIGNALS:
    void found(const FoundAddress &address);
    void finished();

private:
    void findNext();
    void onFound();

    const EngineSession &m_session;
    ParserJob::Request m_request;
    const QStringList m_addresses;
    ParserJob *m_job = nullptr;
    int m_next = 0;
    bool m_stopped = false;
};
