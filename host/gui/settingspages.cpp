// The pages of the settings dialog and how each reads its fields.

#include "settingsdialog.h"

#include "enginepage.h"
#include "joboptionfields.h"
#include "jobsettings.h"
#include "libraryhome.h"
#include "nametemplate.h"
#include "proxyaddress.h"
#include "strictspinbox.h"
#include "theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The form becomes the layout of `page`, which may be a whole page or a group box on one, so
// `page` must not have a layout yet.
QFormLayout *pageForm(QWidget *page)
{
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow); // text fields, not numbers and lists
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // As wide as the fields, not as narrow as a wrapped label asks.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// The range goes to the box when it is made, before the value is set. readGeneral() asks inRange()
// before it takes a box's value.
StrictSpinBox *spinBox(const char *name, int minimum, int maximum, int value, QWidget *parent)
{
    auto *box = new StrictSpinBox(minimum, maximum, parent);
    box->setObjectName(QLatin1String(name));
    box->setValue(value);
    return box;
}

// The folder a field names, "DIR/", or `fallback` when it is empty. It need
// not exist yet: the program makes it when it is first used.
FieldError readFolder(QLineEdit *edit, const QString &what, const QString &fallback, QString *folder)
{
    const QString text = edit->text().trimmed();
    // Emptiness is checked before fromHome(), which would turn an empty text into the home folder
    // itself. With /home/u as the home folder, "Videos" becomes /home/u/Videos, and a field of
    // blanks gives `fallback`.
    const QString path = text.isEmpty() ? fallback : fromHome(text);
    const QFileInfo info(path);
    // Only something that exists and is not a folder is refused. `folder` is not written then, so
    // callers look at the error first.
    if (info.exists() && !info.isDir())
        return {SettingsDialog::tr("The %1 is a file, not a folder: %2.").arg(what, info.filePath()), edit};
    *folder = folderText(path);
    return {};
}

// The label is for display only; the key itself goes into the box's data. A key other than light
// and dark reads System.
QString themeLabel(const QString &theme)
{
    if (theme == QLatin1String("light"))
        return SettingsDialog::tr("Light");
    if (theme == QLatin1String("dark"))
        return SettingsDialog::tr("Dark");
    return SettingsDialog::tr("System");
}

} // namespace

// Makes the fields that readGeneral() reads and fills them from `settings`. The label and its
// shortcut belong to the field itself even where the form holds a wrapper with a Browse button.
QWidget *SettingsDialog::makeGeneralPage(const GuiSettings &settings)
{
    auto *page = new QWidget(this);
    auto *form = pageForm(page);
    m_destination = settingsEdit(settings.destination, "destination", page);
    m_destination->setPlaceholderText(defaultDownloadFolder());
    addSettingsRow(form, tr("&Download folder:"), m_destination,
                   tr("Where downloads go; the window's Folder field shows and changes the same folder. It is made "
                      "when the first download needs it."),
                   withBrowseButton(m_destination, BrowseFor::Folder, tr("Download folder"), "browseDestination"));
    m_nameTemplate = settingsEdit(settings.nameTemplate, "nameTemplate", page);
    addSettingsRow(form, tr("File-name &template:"), m_nameTemplate,
                   tr("Fields: {title}, {id}, {entry}, {playlist}, {height}, {ext}, {date}; the name of "
                      "the one video selected can still be edited before Download"));
    // The same constants bound the box and fill the tool tip, so the text follows when a limit
    // changes.
    m_parallel = spinBox("parallelDownloads", MinParallelDownloads, MaxParallelDownloads, settings.parallelDownloads,
                         page);
    addSettingsRow(form, tr("Downloads at &once:"), m_parallel,
                   tr("How many downloads run at the same time, %1 to %2; the others wait in the list")
                       .arg(MinParallelDownloads)
                       .arg(MaxParallelDownloads));
    m_audioKbps = spinBox("audioKbps", MinAudioKbps, MaxAudioKbps, settings.audioKbps, page);
    m_audioKbps->setSuffix(tr(" kbit/s"));
    addSettingsRow(form, tr("&Audio bit rate:"), m_audioKbps,
                   tr("For MP3, M4A and Opus files made of another codec; audio already in the format "
                      "is copied as it is"));
    return page;
}

// Checks all four values before writing the first, so a refusal leaves `settings` untouched. The
// checks run from the top of the page down, so the uppermost wrong field is the one reported.
FieldError SettingsDialog::readGeneral(GuiSettings *settings) const
{
    QString destination;
    if (FieldError error = readFolder(m_destination, tr("download folder"), defaultDownloadFolder(), &destination);
        !error.text.isEmpty())
        return error;
    const QString nameTemplate = m_nameTemplate->text().trimmed();
    // The check gives only the end of the sentence, which is completed here; an empty text means
    // the template is accepted.
    if (const QString error = checkNameTemplate(nameTemplate); !error.isEmpty())
        return {tr("The file-name template %1.").arg(error), m_nameTemplate};
    if (!m_parallel->inRange())
        return {m_parallel->rangeError(tr("Downloads at once")), m_parallel};
    if (!m_audioKbps->inRange())
        return {m_audioKbps->rangeError(tr("The audio bit rate")), m_audioKbps};
    settings->destination = destination;
    settings->nameTemplate = nameTemplate;
    settings->parallelDownloads = m_parallel->value();
    settings->audioKbps = m_audioKbps->value();
    return {};
}

QWidget *SettingsDialog::makeNetworkPage(const GuiSettings &settings)
{
    auto *page = new QWidget(this);
    auto *form = pageForm(page);
    m_proxy = settingsEdit(settings.proxy, "proxy", page);
    m_proxy->setPlaceholderText(tr("host:port (none when empty)"));
    addSettingsRow(form, tr("HTTP pro&xy:"), m_proxy,
                   tr("An HTTP proxy for every find and download, host:port or http://host:port; none when empty"));
    // Given this form for its rows, which follow the proxy's; readNetwork() has the same object
    // read them back.
    m_jobOptions = new JobOptionFields(settings, form, page);
    return page;
}

FieldError SettingsDialog::readNetwork(GuiSettings *settings) const
{
    QString proxy;
    // A field of blanks counts as empty and leaves `proxy` empty, which means none. proxyAddress()
    // is asked only when something was typed, so it cannot refuse an empty field.
    if (!m_proxy->text().trimmed().isEmpty()) {
        QString error;
        proxy = proxyAddress(m_proxy->text(), &error);
        if (!error.isEmpty())
            return {tr("The proxy %1.").arg(error), m_proxy};
    }
    // The job options go into `settings` here, ahead of the proxy, and their FieldError is passed
    // on as it comes. accept() hands in a copy, which it drops on a refusal.
    if (FieldError error = m_jobOptions->read(settings); !error.text.isEmpty())
        return error;
    settings->proxy = proxy;
    return {};
}

// Two groups share the page: the packed engine and the programs it runs. The engine actions are
// moved on into EnginePage, so `engine` must not be used after that.
QWidget *SettingsDialog::makeEnginePage(const GuiSettings &settings, EngineActions engine)
{
    auto *page = new QWidget(this);
    auto *packed = new QGroupBox(tr("Packed engine"), page);
    m_engine = new EnginePage(libraryFile(), std::move(engine), packed);
    // A setting like the others, read by readEngine() on OK, so the dialog keeps this box itself
    // although it stands in the group of m_engine.
    m_checkEngine = new QCheckBox(tr("Check for engine updates at start (at most once a day)"), packed);
    m_checkEngine->setObjectName(QStringLiteral("checkEngineAtStart"));
    m_checkEngine->setChecked(settings.checkEngineAtStart);
    m_checkEngine->setToolTip(tr("Asks Debian's archive for a newer yt-dlp when the program starts and tells of one "
                                 "in the status bar; nothing is installed unasked"));
    auto *packedLayout = new QVBoxLayout(packed);
    packedLayout->addWidget(m_engine);
    packedLayout->addWidget(m_checkEngine);

    auto *programs = new QGroupBox(tr("Programs the engine runs"), page);
    // The form lies on the group box, since the page gets a vertical layout for the two groups.
    auto *form = pageForm(programs);
    m_jsRuntime = settingsEdit(settings.jsRuntime, "jsRuntime", programs);
    m_jsRuntime->setPlaceholderText(tr("PATH or RUNTIME:PATH (empty: the engine's choice)"));
    addSettingsRow(form, tr("&JavaScript runtime:"), m_jsRuntime,
                   tr("The program that runs a site's JavaScript for the engine: deno, node, bun or quickjs, as a "
                      "path or RUNTIME:PATH; the engine's own choice when empty"),
                   withBrowseButton(m_jsRuntime, BrowseFor::File, tr("JavaScript runtime"), "browseJsRuntime"));
    m_ffmpeg = settingsEdit(settings.ffmpeg, "ffmpeg", programs);
    addSettingsRow(form, tr("&ffmpeg program:"), m_ffmpeg,
                   tr("The program that merges a video and an audio rendition into one file and converts audio"),
                   withBrowseButton(m_ffmpeg, BrowseFor::File, tr("ffmpeg program"), "browseFfmpeg"));

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(packed);
    layout->addWidget(programs);
    return page;
}

FieldError SettingsDialog::readEngine(GuiSettings *settings) const
{
    QString jsRuntime;
    // An empty field skips the parser and is stored as empty, which leaves the choice to the
    // engine. Otherwise what jsRuntimeSetting() returns is stored, not the typed text.
    if (!m_jsRuntime->text().trimmed().isEmpty()) {
        QString error;
        jsRuntime = jsRuntimeSetting(m_jsRuntime->text(), QDir::homePath(), &error);
        if (!error.isEmpty())
            return {tr("The JavaScript runtime %1.").arg(error), m_jsRuntime};
    }
    settings->jsRuntime = jsRuntime;
    // Stored as typed, but for blanks at the ends.
    settings->ffmpeg = m_ffmpeg->text().trimmed();
    settings->checkEngineAtStart = m_checkEngine->isChecked();
    return {};
}

QWidget *SettingsDialog::makeFoldersPage(const GuiSettings &settings)
{
    auto *page = new QWidget(this);
    auto *form = pageForm(page);
    m_thumbnails = settingsEdit(settings.thumbnailsFolder, "thumbnailsFolder", page);
    // The placeholders of this page show the same defaults that readFolders() takes for an empty
    // field.
    m_thumbnails->setPlaceholderText(defaultThumbnailsFolder());
    addSettingsRow(form, tr("&Thumbnails folder:"), m_thumbnails,
                   tr("Where the pictures of the videos found are kept; the default when empty"),
                   withBrowseButton(m_thumbnails, BrowseFor::Folder, tr("Thumbnails folder"), "browseThumbnailsFolder"));
    m_log = settingsEdit(settings.logFolder, "logFolder", page);
    m_log->setPlaceholderText(defaultLogFolder());
    addSettingsRow(form, tr("&Log folder:"), m_log,
                   tr("Where the library and the engine write their log; the default when empty"),
                   withBrowseButton(m_log, BrowseFor::Folder, tr("Log folder"), "browseLogFolder"));
    form->addRow(QString(), note(tr("A new log folder is used from the program's next start."), page));
    return page;
}

FieldError SettingsDialog::readFolders(GuiSettings *settings) const
{
    QString thumbnails, log;
    // Both folders are read before the loop starts, so with two wrong fields the thumbnails folder
    // is the one reported. The results wait in local strings until neither is refused. An empty
    // field takes the default's path rather than storing an empty text.
    for (const FieldError &error :
         {readFolder(m_thumbnails, tr("thumbnails folder"), defaultThumbnailsFolder(), &thumbnails),
          readFolder(m_log, tr("log folder"), defaultLogFolder(), &log)}) {
        if (!error.text.isEmpty())
            return error;
    }
    settings->thumbnailsFolder = thumbnails;
    settings->logFolder = log;
    return {};
}

QWidget *SettingsDialog::makeAppearancePage(const GuiSettings &settings)
{
    auto *page = new QWidget(this);
    auto *form = pageForm(page);
    m_theme = new QComboBox(page);
    m_theme->setObjectName(QStringLiteral("theme"));
    // Each item shows a translated label and keeps the theme's key as its data. accept() reads the
    // data, so a translated word never reaches the settings.
    for (const QString &theme : themeNames())
        m_theme->addItem(themeLabel(theme), theme);
    // findData() gives -1 for a key that is not in the list; qMax turns that into 0, the first
    // theme, so the box does not come up blank.
    m_theme->setCurrentIndex(qMax(0, m_theme->findData(settings.theme)));
    addSettingsRow(form, tr("T&heme:"), m_theme,
                   tr("System follows the desktop's style and colours; Light and Dark use the Fusion style with "
                      "colours of their own"));
    form->addRow(QString(), note(tr("The theme changes as soon as the settings are taken with OK."), page));
    return page;
}
