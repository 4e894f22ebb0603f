#include "joboptionfields.h"

#include "optionvalues.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The program runs in the library's folder: a path typed relative is meant
// from the home folder, as the folders of the settings are.
QString fromHome(const QString &path)
{
    return QDir::cleanPath(QDir::home().absoluteFilePath(path));
}

} // namespace

JobOptionFields::JobOptionFields(const GuiSettings &settings, QFormLayout *form, QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
    m_cookiesFile = new QLineEdit(settings.cookiesFile, parent);
    m_cookiesFile->setObjectName(QStringLiteral("cookiesFile"));
    m_cookiesFile->setPlaceholderText(tr("a cookies.txt file (none when empty)"));

    QString browser, profile;
    readCookiesBrowser(settings.cookiesBrowser, &browser, &profile);
    m_browser = new QComboBox(parent);
    m_browser->setObjectName(QStringLiteral("cookiesBrowser"));
    m_browser->addItem(tr("None"), QString());
    for (const QString &name : cookieBrowsers())
        m_browser->addItem(name.left(1).toUpper() + name.mid(1), name);
    m_browser->setCurrentIndex(qMax(0, m_browser->findData(browser)));
    m_profile = new QLineEdit(profile, parent);
    m_profile->setObjectName(QStringLiteral("cookiesProfile"));
    m_profile->setPlaceholderText(tr("name or folder; the default when empty"));

    m_limitRate = new QLineEdit(settings.limitRate, parent);
    m_limitRate->setObjectName(QStringLiteral("limitRate"));
    m_limitRate->setPlaceholderText(tr("bytes a second: 500K, 1.5M (none when empty)"));

    form->addRow(tr("Cookies file:"),
                 withBrowseButton(m_cookiesFile, "browseCookiesFile", &JobOptionFields::browseCookiesFile));
    form->addRow(tr("Cookies from browser:"), m_browser);
    form->addRow(tr("Browser profile:"),
                 withBrowseButton(m_profile, "browseCookiesProfile", &JobOptionFields::browseProfile));
    form->addRow(tr("Download speed limit:"), m_limitRate);
}

QWidget *JobOptionFields::withBrowseButton(QLineEdit *edit, const char *name, void (JobOptionFields::*browse)())
{
    auto *row = new QWidget(m_parent);
    auto *button = new QPushButton(tr("Browse..."), row);
    button->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, browse);
    return row;
}

void JobOptionFields::browseCookiesFile()
{
    const QString file = QFileDialog::getOpenFileName(m_parent, tr("Cookies file"), m_cookiesFile->text());
    if (!file.isEmpty())
        m_cookiesFile->setText(file);
}

void JobOptionFields::browseProfile()
{
    const QString folder = QFileDialog::getExistingDirectory(m_parent, tr("Browser profile folder"), m_profile->text());
    if (!folder.isEmpty())
        m_profile->setText(folder);
}

QString JobOptionFields::read(GuiSettings *settings) const
{
    QString file, browser, rate;
    for (const QString &error : {readCookiesFile(&file), readBrowser(&browser), readLimitRate(&rate)}) {
        if (!error.isEmpty())
            return error;
    }
    settings->cookiesFile = file;
    settings->cookiesBrowser = browser;
    settings->limitRate = rate;
    return {};
}

QString JobOptionFields::readCookiesFile(QString *file) const
{
    const QString text = m_cookiesFile->text().trimmed();
    if (text.isEmpty())
        return {};
    const QFileInfo info(fromHome(text));
    if (!info.isFile() || !info.isReadable())
        return tr("The cookies file is not a readable file: %1.").arg(info.filePath());
    *file = info.filePath();
    return {};
}

QString JobOptionFields::readBrowser(QString *value) const
{
    const QString browser = m_browser->currentData().toString();
    QString profile = m_profile->text().trimmed();
    if (browser.isEmpty()) {
        if (!profile.isEmpty())
            return tr("The cookie profile %1 needs its browser: choose one under Cookies from browser.").arg(profile);
        return {};
    }
    // A profile given as a folder must be one: the engine would only fail
    // the first job with it.
    if (profile.contains(QLatin1Char('/'))) {
        profile = fromHome(profile);
        if (!QFileInfo(profile).isDir())
            return tr("The cookie profile is not a folder: %1.").arg(profile);
    }
    const QString text = profile.isEmpty() ? browser : browser + QLatin1Char(':') + profile;
    QString readBrowser, readProfile;
    if (!readCookiesBrowser(text, &readBrowser, &readProfile))
        return tr("The cookie profile is not one the library takes: %1.").arg(profile);
    *value = text;
    return {};
}

QString JobOptionFields::readLimitRate(QString *rate) const
{
    const QString text = m_limitRate->text().trimmed();
    qint64 bytes = 0;
    if (!text.isEmpty() && !readByteRate(text, &bytes))
        return tr("The download speed limit %1 is not a rate such as 500K, 1.5M or 800000.").arg(text);
    *rate = text;
    return {};
}
