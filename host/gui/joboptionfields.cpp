/*
 * Builds the form rows for the speed limit, the cookies file and the browser's cookies, and turns
 * what was typed back into settings. Each of the three readers checks one value, hands it out
 * through its pointer and returns an error whose empty text means accepted. Browser and profile
 * are two fields but one setting: the constructor splits it and readBrowser joins it again.
 */
#include "joboptionfields.h"

#include "optionvalues.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>

JobOptionFields::JobOptionFields(const GuiSettings &settings, QFormLayout *form, QWidget *parent)
    : QObject(parent)
{
    m_limitRate = settingsEdit(settings.limitRate, "limitRate", parent);
    m_limitRate->setPlaceholderText(tr("bytes a second: 500K, 1.5M (none when empty)"));
    addSettingsRow(form, tr("Download &speed limit:"), m_limitRate,
                   tr("The most each download may take, in bytes a second: 800000, 500K, 1.5M; no limit when empty"));

    m_cookiesFile = settingsEdit(settings.cookiesFile, "cookiesFile", parent);
    m_cookiesFile->setPlaceholderText(tr("a cookies.txt file (none when empty)"));
    addSettingsRow(form, tr("Coo&kies file:"), m_cookiesFile,
                   tr("A cookies.txt file (Netscape format) whose cookies go with every request, for a site "
                      "that needs a login"),
                   withBrowseButton(m_cookiesFile, BrowseFor::File, tr("Cookies file"), "browseCookiesFile"));

    QString browser, profile;
    readCookiesBrowser(settings.cookiesBrowser, &browser, &profile);
    m_browser = new QComboBox(parent);
    m_browser->setObjectName(QStringLiteral("cookiesBrowser"));
    // The item's data, not its label, is what readBrowser reads; empty data means no browser.
    m_browser->addItem(tr("None"), QString());
    // The label gets a capital, while the data keeps the name as the library writes it: "firefox"
    // would show as "Firefox".
    for (const QString &name : cookieBrowsers())
        m_browser->addItem(name.left(1).toUpper() + name.mid(1), name);
    // findData gives -1 for a browser not in the list, which becomes 0, the "None" entry.
    m_browser->setCurrentIndex(qMax(0, m_browser->findData(browser)));
    addSettingsRow(form, tr("Cookies from &browser:"), m_browser,
                   tr("Takes the cookies of a browser on this computer, where you are logged in to the site"));

    m_profile = settingsEdit(profile, "cookiesProfile", parent);
    m_profile->setPlaceholderText(tr("name or folder; the default when empty"));
    addSettingsRow(form, tr("Browser &profile:"), m_profile,
                   tr("The browser's profile, by name or folder; the browser's default profile when empty"),
                   withBrowseButton(m_profile, BrowseFor::Folder, tr("Browser profile folder"), "browseCookiesProfile"));
}

FieldError JobOptionFields::read(GuiSettings *settings) const
{
    QString file, browser, rate;
    // All three readers run before the first error is looked at. The order of this list decides
    // which refusal is told when several fields are wrong: rate, then file, then browser.
    for (const FieldError &error : {readLimitRate(&rate), readCookiesFile(&file), readBrowser(&browser)}) {
        if (!error.text.isEmpty())
            return error;
    }
    // Reached only when no reader refused, so the settings are never changed in part.
    settings->cookiesFile = file;
    settings->cookiesBrowser = browser;
    settings->limitRate = rate;
    return {};
}

FieldError JobOptionFields::readCookiesFile(QString *file) const
{
    const QString text = m_cookiesFile->text().trimmed();
    if (text.isEmpty())
        return {};
    const QFileInfo info(fromHome(text));
    // The resolved path is what gets tested, named in the message and stored, not the text as
    // typed.
    if (!info.isFile() || !info.isReadable())
        return {tr("The cookies file is not a readable file: %1.").arg(info.filePath()), m_cookiesFile};
    *file = info.filePath();
    return {};
}

FieldError JobOptionFields::readBrowser(QString *value) const
{
    const QString browser = m_browser->currentData().toString();
    QString profile = m_profile->text().trimmed();
    if (browser.isEmpty()) {
        // A profile alone is refused, not dropped, so that the user does not believe it is in use.
        // The error points to the browser box, where the choice is missing.
        if (!profile.isEmpty())
            return {tr("The cookie profile %1 needs its browser: choose one under Cookies from browser.").arg(profile),
                    m_browser};
        return {};
    }
    // A profile given as a folder must be one: the engine would only fail
    // the first job with it.
    if (profile.contains(QLatin1Char('/'))) {
        // Only a text with a slash is taken as a folder; a plain name such as "work" goes on
        // unchanged.
        profile = fromHome(profile);
        if (!QFileInfo(profile).isDir())
            return {tr("The cookie profile is not a folder: %1.").arg(profile), m_profile};
    }
    // Browser "firefox" and profile "work" give "firefox:work", and an empty profile gives
    // "firefox" alone. The parser that splits the stored setting then reads the joined text, so
    // what it refuses is not saved; the two parts it gives back are not needed.
    const QString text = profile.isEmpty() ? browser : browser + QLatin1Char(':') + profile;
    QString readBrowser, readProfile;
    if (!readCookiesBrowser(text, &readBrowser, &readProfile))
        return {tr("The cookie profile is not one the library takes: %1.").arg(profile), m_profile};
    *value = text;
    return {};
}

FieldError JobOptionFields::readLimitRate(QString *rate) const
{
    const QString text = m_limitRate->text().trimmed();
    qint64 bytes = 0;
    // The byte count serves only as a test. The typed text is what is stored, so "500K" shows as
    // "500K" again the next time, and an empty text means no limit.
    if (!text.isEmpty() && !readByteRate(text, &bytes))
        return {tr("The download speed limit %1 is not a rate such as 500K, 1.5M or 800000.").arg(text), m_limitRate};
    *rate = text;
    return {};
}
