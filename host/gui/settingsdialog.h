#pragma once

#include "guisettings.h"

#include <QDialog>

class JobOptionFields;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// Proxy, folders, the file-name template, ffmpeg, the JavaScript runtime, cookies, the speed limit,
// the bit rate of audio files made, how many downloads run at once and whether the program looks for a newer
// engine at start.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(const GuiSettings &settings, QWidget *parent = nullptr);

    // Valid once the dialog was accepted.
    GuiSettings settings() const { return m_settings; }

    void accept() override;

private:
    void refuse(const QString &error);

    GuiSettings m_settings;
    QLineEdit *m_proxy = nullptr;
    QLineEdit *m_thumbnails = nullptr;
    QLineEdit *m_log = nullptr;
    QLineEdit *m_ffmpeg = nullptr;
    QLineEdit *m_nameTemplate = nullptr;
    QLineEdit *m_jsRuntime = nullptr;
    JobOptionFields *m_jobOptions = nullptr;
    QSpinBox *m_audioKbps = nullptr;
    QSpinBox *m_parallel = nullptr;
    QCheckBox *m_checkEngine = nullptr;
    QLabel *m_error = nullptr;
};
