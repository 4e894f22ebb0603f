#pragma once

#include "guisettings.h"

#include <QObject>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

// The rows of the settings that become the library's job options: a cookies
// file, a browser's cookies and the download speed limit. They are read by
// the library's own rules, so a value the library would refuse is told here.
class JobOptionFields : public QObject
{
    Q_OBJECT
public:
    // Adds the rows to `form`, their widgets children of `parent`.
    JobOptionFields(const GuiSettings &settings, QFormLayout *form, QWidget *parent);

    // Writes the typed values into `settings`; a relative path is taken from
    // the home folder. On a refused value, leaves `settings` alone and says
    // why in a sentence.
    QString read(GuiSettings *settings) const;

private:
    QWidget *withBrowseButton(QLineEdit *edit, const char *name, void (JobOptionFields::*browse)());
    void browseCookiesFile();
    void browseProfile();
    QString readCookiesFile(QString *file) const;
    QString readBrowser(QString *browser) const;
    QString readLimitRate(QString *rate) const;

    QWidget *m_parent = nullptr;
    QLineEdit *m_cookiesFile = nullptr;
    QComboBox *m_browser = nullptr;
    QLineEdit *m_profile = nullptr;
    QLineEdit *m_limitRate = nullptr;
};
