/*
 * Ties one page parser to a command that is started once and answers through done with an exit
 * code.
 */
#pragma once

#include "commandline.h"

#include <QObject>

class EngineSession;
class ParserJob;
class StopSignals;

// reelsift info: reads the page and prints what the library found.
class InfoCommand : public QObject
{
    Q_OBJECT
public:
    InfoCommand(Options options, const EngineSession &session, const StopSignals &stopSignals,
                QObject *parent = nullptr);

    void start();

Q_SIGNALS:
    void done(int exitCode);

private:
    void onParsed();
    void finish(int exitCode, const QString &message = {});

    Options m_options;
    // Held by reference, like the stop signals below, so both must outlive the command.
    const EngineSession &m_session;
    const StopSignals &m_stopSignals;
    ParserJob *m_parser = nullptr;
};
