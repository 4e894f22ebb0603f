#pragma once

#include "guisettings.h"
#include "settingsrows.h"

#include <QObject>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

// The rows of the settings that become the library's job options: the
// download speed limit, a cookies file and a browser's cookies. They are
// read by the library's own rules, so a value the library would refuse is
// told here.
class JobOptionFields : public QObject
{
    Q_OBJECT
public:
    // Adds the rows to `form`, their widgets children of `parent`.
    JobOptionFields(const GuiSettings &settings, QFormLayout *form, QWidget *parent);

    // Writes the typed values into `settings`; a relative path is taken from
    // the home folder. On a refused value, leaves `settings` alone and says
    // why in a sentence, with the field that holds it.
    FieldError read(GuiSettings *settings) const;

private:
    FieldError readCookiesFile(QString *file) const;
    FieldError readBrowser(QString *browser) const;
    FieldError readLimitRate(QString *rate) const;

    QLineEdit *m_cookiesFile = nullptr;
    QComboBox *m_browser = nullptr;
    QLineEdit *m_profile = nullptr;
    QLineEdit *m_limitRate = nullptr;
};
