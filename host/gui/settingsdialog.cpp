#include "settingsdialog.h"

#include "joboptionfields.h"
#include "jobsettings.h"
#include "nametemplate.h"
#include "proxyaddress.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

QLineEdit *lineEdit(const QString &text, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

SettingsDialog::SettingsDialog(const GuiSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setWindowTitle(tr("Settings"));
    // Room for a path in each field.
    setMinimumWidth(620);
    m_proxy = lineEdit(settings.proxy, "proxy", this);
    m_proxy->setPlaceholderText(tr("host:port (none when empty)"));
    m_thumbnails = lineEdit(settings.thumbnailsFolder, "thumbnailsFolder", this);
    m_log = lineEdit(settings.logFolder, "logFolder", this);
    m_ffmpeg = lineEdit(settings.ffmpeg, "ffmpeg", this);
    m_nameTemplate = lineEdit(settings.nameTemplate, "nameTemplate", this);
    m_nameTemplate->setToolTip(tr("Fields: {title}, {id}, {entry}, {playlist}, {height}, {ext}, {date}; the name of "
                                  "the one video selected can still be edited before Download"));
    m_jsRuntime = lineEdit(settings.jsRuntime, "jsRuntime", this);
    m_jsRuntime->setPlaceholderText(tr("PATH or RUNTIME:PATH (the engine's choice when empty)"));
    m_parallel = new QSpinBox(this);
    m_parallel->setObjectName(QStringLiteral("parallelDownloads"));
    m_parallel->setRange(1, 8);
    m_parallel->setValue(settings.parallelDownloads);
    m_audioKbps = new QSpinBox(this);
    m_audioKbps->setObjectName(QStringLiteral("audioKbps"));
    m_audioKbps->setRange(MinAudioKbps, MaxAudioKbps);
    m_audioKbps->setSuffix(tr(" kbit/s"));
    m_audioKbps->setValue(settings.audioKbps);
    m_audioKbps->setToolTip(tr("For MP3, M4A and Opus files made of another codec; audio already in the format "
                               "is copied as it is"));
    m_checkEngine = new QCheckBox(tr("Check for engine updates at start (at most once a day)"), this);
    m_checkEngine->setObjectName(QStringLiteral("checkEngineAtStart"));
    m_checkEngine->setChecked(settings.checkEngineAtStart);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText); // it quotes what was typed
    m_error->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(tr("HTTP proxy:"), m_proxy);
    form->addRow(tr("Thumbnails folder:"), m_thumbnails);
    form->addRow(tr("Log folder (from the next start):"), m_log);
    form->addRow(tr("File name template:"), m_nameTemplate);
    form->addRow(tr("ffmpeg program:"), m_ffmpeg);
    form->addRow(tr("JavaScript runtime:"), m_jsRuntime);
    m_jobOptions = new JobOptionFields(settings, form, this);
    form->addRow(tr("Audio bit rate:"), m_audioKbps);
    form->addRow(tr("Downloads at once:"), m_parallel);
    form->addRow(m_checkEngine);
    form->addRow(m_error);
    form->addRow(buttons);
}

void SettingsDialog::accept()
{
    QString proxy;
    if (!m_proxy->text().trimmed().isEmpty()) {
        QString error;
        proxy = proxyAddress(m_proxy->text(), &error);
        if (!error.isEmpty())
            return refuse(tr("The proxy %1.").arg(error));
    }
    QString jsRuntime;
    if (!m_jsRuntime->text().trimmed().isEmpty()) {
        // The program runs in the library's folder: a relative path is taken
        // from the home folder, as the folders are.
        QString error;
        jsRuntime = jsRuntimeSetting(m_jsRuntime->text(), QDir::homePath(), &error);
        if (!error.isEmpty())
            return refuse(tr("The JavaScript runtime %1.").arg(error));
    }
    const QString nameTemplate = m_nameTemplate->text().trimmed();
    if (const QString error = checkNameTemplate(nameTemplate); !error.isEmpty())
        return refuse(tr("The file-name template %1.").arg(error));
    GuiSettings taken = m_settings;
    if (const QString error = m_jobOptions->read(&taken); !error.isEmpty())
        return refuse(error);
    m_settings = taken;
    m_settings.proxy = proxy;
    m_settings.jsRuntime = jsRuntime;
    m_settings.thumbnailsFolder = folderText(m_thumbnails->text().trimmed());
    m_settings.logFolder = folderText(m_log->text().trimmed());
    m_settings.ffmpeg = m_ffmpeg->text().trimmed();
    m_settings.nameTemplate = nameTemplate;
    m_settings.audioKbps = m_audioKbps->value();
    m_settings.parallelDownloads = m_parallel->value();
    m_settings.checkEngineAtStart = m_checkEngine->isChecked();
    QDialog::accept();
}

void SettingsDialog::refuse(const QString &error)
{
    m_error->setText(error);
    // A path may take more lines than the dialog has room for.
    adjustSize();
}
