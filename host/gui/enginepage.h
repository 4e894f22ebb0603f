#pragma once

#include "enginecheck.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The engine packed into the library file: its version, where it came from,
// and the check for and the update to Debian's newest yt-dlp. Both run off
// the window's thread; meanwhile the page shows what it does and takes no
// second request. The running program keeps the engine it loaded, so an
// update counts from the program's next start.
class EnginePage : public QWidget
{
    Q_OBJECT
public:
    explicit EnginePage(QString libraryFile, EngineActions actions = {}, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }

    // As the page's buttons do.
    void check();
    void update();

Q_SIGNALS:
    // A check or an update ended and its outcome is shown.
    void finished();

private:
    void showEngine();
    void setBusy(const QString &step);
    void setIdle(const QString &outcome);
    void onChecked(const EngineCheckResult &result);
    void onUpdated(const EngineInstallResult &result);

    const QString m_libraryFile;
    const EngineActions m_actions;
    EngineCheckResult m_check;
    bool m_busy = false;
    bool m_updated = false; // the file holds an engine this run did not load

    QLabel *m_version = nullptr;
    QLineEdit *m_origin = nullptr;
    QPushButton *m_checkButton = nullptr;
    QPushButton *m_updateButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_step = nullptr;
    QLabel *m_outcome = nullptr;
};
