#pragma once

#include "guisettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QSpinBox;

// Proxy, folders, ffmpeg, the JavaScript runtime and how many downloads run
// at once.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(const GuiSettings &settings, QWidget *parent = nullptr);

    // Valid once the dialog was accepted.
    GuiSettings settings() const { return m_settings; }

    void accept() override;

private:
    GuiSettings m_settings;
    QLineEdit *m_proxy = nullptr;
    QLineEdit *m_thumbnails = nullptr;
    QLineEdit *m_log = nullptr;
    QLineEdit *m_ffmpeg = nullptr;
    QLineEdit *m_jsRuntime = nullptr;
    QSpinBox *m_parallel = nullptr;
    QLabel *m_error = nullptr;
};
