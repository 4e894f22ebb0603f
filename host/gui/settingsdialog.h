#pragma once

#include "enginecheck.h"
#include "guisettings.h"
#include "settingsrows.h"

#include <QDialog>
#include <QStyle>

class EnginePage;
class JobOptionFields;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class StrictSpinBox;

// The settings in pages, listed on the left: General (the download folder,
// the file-name template, downloads at once, the bit rate of audio files
// made), Network (proxy, speed limit, cookies), Engine (the packed engine
// and its update, the JavaScript runtime, ffmpeg, the check at start),
// Folders (thumbnails, log) and Appearance (the theme). A value that cannot
// be used is refused in words below the page, which is brought up with the
// field focused; the dialog stays open.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // The Engine page asks Debian's archive through `engine`.
    explicit SettingsDialog(const GuiSettings &settings, QWidget *parent = nullptr, EngineActions engine = {});

    // Valid once the dialog was accepted.
    GuiSettings settings() const { return m_settings; }

    void accept() override;

private:
    void addPage(QWidget *content, const QString &title, const char *name, QStyle::StandardPixmap icon);
    QWidget *makeGeneralPage(const GuiSettings &settings);
    QWidget *makeNetworkPage(const GuiSettings &settings);
    QWidget *makeEnginePage(const GuiSettings &settings, EngineActions engine);
    QWidget *makeFoldersPage(const GuiSettings &settings);
    QWidget *makeAppearancePage(const GuiSettings &settings);
    // Each writes its page's values into `settings`, or says what it refuses.
    FieldError readGeneral(GuiSettings *settings) const;
    FieldError readNetwork(GuiSettings *settings) const;
    FieldError readEngine(GuiSettings *settings) const;
    FieldError readFolders(GuiSettings *settings) const;
    void refuse(const FieldError &error);

    GuiSettings m_settings;
    QListWidget *m_pageList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_error = nullptr;

    QLineEdit *m_destination = nullptr;
    QLineEdit *m_nameTemplate = nullptr;
    StrictSpinBox *m_parallel = nullptr;
    StrictSpinBox *m_audioKbps = nullptr;

    QLineEdit *m_proxy = nullptr;
    JobOptionFields *m_jobOptions = nullptr;

    EnginePage *m_engine = nullptr;
    QLineEdit *m_jsRuntime = nullptr;
    QLineEdit *m_ffmpeg = nullptr;
    QCheckBox *m_checkEngine = nullptr;

    QLineEdit *m_thumbnails = nullptr;
    QLineEdit *m_log = nullptr;

    QComboBox *m_theme = nullptr;
};
