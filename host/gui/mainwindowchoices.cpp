// The window's choices beside Download: the Quality box, the subtitles of
// the selected videos and what goes into the file.

#include "mainwindow.h"

#include "qualitypresets.h"
#include "renditiontable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

// Each entry carries its label as text and its key as item data. The rest of the window works with
// the key, so a translated label never reaches the settings.
QWidget *MainWindow::makeQualityBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    m_quality = new QComboBox(box);
    m_quality->setObjectName(QStringLiteral("quality"));
    m_quality->setAccessibleName(tr("Quality"));
    for (const QualityPreset &preset : qualityPresets())
        m_quality->addItem(preset.label, preset.key);
    // findData answers -1 for a saved key that is not in the list; qMax makes that 0, the first
    // preset.
    m_quality->setCurrentIndex(qMax(0, m_quality->findData(m_settings.qualityPreset)));
    auto *label = new QLabel(tr("Quality:"), box);
    label->setBuddy(m_quality);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(m_quality);
    // Connected last, because filling the box and setting its index also emit currentIndexChanged.
    // Connected earlier, building the box would already save the settings and reach for the
    // renditions table.
    connect(m_quality, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::onPresetChosen);
    return box;
}

// The list must stay a direct child of this box: showSubtitles shows and hides the label, the list
// and the checkbox together through the list's parent.
QWidget *MainWindow::makeSubtitleList(QWidget *parent)
{
    auto *box = new QWidget(parent);
    m_subtitlesLabel = new QLabel(tr("Subtitles:"), box);
    m_subtitles = new QListWidget(box);
    m_subtitles->setObjectName(QStringLiteral("subtitles"));
    m_subtitles->setAccessibleName(tr("Subtitle languages"));
    m_subtitles->setFlow(QListView::LeftToRight);
    m_subtitles->setWrapping(true);
    // Room for two lines of languages; more scroll.
    m_subtitles->setMaximumHeight(m_subtitles->fontMetrics().lineSpacing() * 2 + 12);
    m_subtitles->setToolTip(tr("The ticked languages are saved beside the file as NAME.LANGUAGE.EXT"));
    m_embedSubtitles = new QCheckBox(tr("Put into the file"), box);
    m_embedSubtitles->setObjectName(QStringLiteral("embedSubtitles"));
    m_embedSubtitles->setToolTip(tr("The ticked subtitles go into MP4, MKV and WebM files as well"));
    // Set before the connection below, so that restoring the saved state does not write the
    // settings again.
    m_embedSubtitles->setChecked(m_settings.embedSubtitles);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_subtitlesLabel, 0, Qt::AlignTop);
    row->addWidget(m_subtitles, 1);
    row->addWidget(m_embedSubtitles, 0, Qt::AlignTop);
    connect(m_embedSubtitles, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.embedSubtitles = on;
        saveSettings(m_settings);
    });
    // Hidden until showSubtitles finds a language to list.
    box->hide();
    return box;
}

QCheckBox *MainWindow::makeMetadataBox(QWidget *parent)
{
    m_embedMetadata = new QCheckBox(tr("Title and cover into the file"), parent);
    m_embedMetadata->setObjectName(QStringLiteral("embedMetadata"));
    m_embedMetadata->setToolTip(tr("Writes the title, the uploader and the thumbnail as cover where the file's "
                                   "container holds them; audio files always get their title and artist"));
    // As with the subtitles' checkbox, the saved state goes in before the connection, and only a
    // later change is saved.
    m_embedMetadata->setChecked(m_settings.embedMetadata);
    connect(m_embedMetadata, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.embedMetadata = on;
        saveSettings(m_settings);
    });
    return m_embedMetadata;
}

// A video preset such as "best" leaves `audio` without a value. The two embed choices are read
// from m_settings, which the checkboxes update at each toggle.
FinishChoices MainWindow::finishChoices() const
{
    FinishChoices choices;
    choices.audio = presetAudio(currentPreset());
    choices.audioKbps = m_settings.audioKbps;
    choices.embedSubtitles = m_settings.embedSubtitles;
    choices.embedMetadata = m_settings.embedMetadata;
    return choices;
}

// With no current entry the data is an invalid QVariant, and the key comes out empty.
QString MainWindow::currentPreset() const
{
    return m_quality->currentData().toString();
}

// Runs for the user's own choice and also when onRenditionSelection moves the box to the table
// preset.
void MainWindow::onPresetChosen()
{
    m_settings.qualityPreset = currentPreset();
    saveSettings(m_settings);
    onTablePresetChosen();
    showPresetChoice();
}

// The table shows what the preset picks for the one video selected, and
// the file name follows the pick (its height, its extension) until the user
// edits the name.
void MainWindow::showPresetChoice()
{
    // With none or several selected there is no single pick to show, so the table and the file
    // name stay as they are.
    const QList<int> rows = selectedVideos();
    if (rows.size() != 1)
        return;
    const FoundVideo &video = m_videosFound.at(rows.first());
    std::optional<Rendition> rendition;
    if (currentPreset() == kTablePreset) {
        rendition = selectedRendition(m_renditions, video.record);
    } else {
        // The reason for a missing pick is not shown here; the cleared selection stands for it.
        QString error;
        rendition = presetRendition(currentPreset(), video.record, &error);
        // Selecting a row from code must not pass for the user's choice: without this flag
        // onRenditionSelection would switch the Quality box to the table preset and lose the
        // preset just chosen.
        m_fillingTable = true;
        if (rendition)
            selectRendition(m_renditions, video.record, *rendition);
        else
            m_renditions->clearSelection();
        m_fillingTable = false;
    }
    // The field still holds the last suggested name only while both texts are equal. Both are
    // renewed together, so the next pick can be compared the same way; one edited letter stops the
    // updates.
    if (m_fileName->text() == m_templateName) {
        m_templateName = templateName(video, rendition);
        m_fileName->setText(m_templateName);
    }
}

// A rendition the user selects is the one to download.
void MainWindow::onRenditionSelection()
{
    // A cleared selection is no choice and leaves the preset alone.
    if (m_fillingTable || m_renditions->selectionModel()->selectedRows().isEmpty())
        return;
    if (currentPreset() == kTablePreset)
        return showPresetChoice();
    // The index change runs onPresetChosen, which saves the key, opens the details and calls
    // showPresetChoice. The branch above calls it directly because an unchanged index emits no
    // signal.
    m_quality->setCurrentIndex(m_quality->findData(kTablePreset));
}

// The table's choice is made in the table: choosing it shows the table.
void MainWindow::onTablePresetChosen()
{
    // Checking the button emits toggled, which runs showDetails; if it is checked already, nothing
    // happens.
    if (currentPreset() == kTablePreset)
        m_details->setChecked(true);
}

// The list shows the languages of the selected videos, each once, none
// ticked; it hides when none of them has subtitles.
void MainWindow::showSubtitles(const QList<int> &rows)
{
    // Earlier ticks go with the old items, so a changed selection starts without any.
    m_subtitles->clear();
    QStringList languages;
    for (int row : rows) {
        for (const SubtitleTrack &track : m_videosFound.at(row).facts.subtitles) {
            // The first track of a language gives the text. Tracks en "English", en "Other" and de
            // without a name become "en (English)" and "de".
            if (languages.contains(track.language))
                continue;
            languages << track.language;
            // The page's names, shown as text only.
            const QString text = track.name.isEmpty() || track.name == track.language
                ? track.language
                : QStringLiteral("%1 (%2)").arg(track.language, track.name);
            auto *item = new QListWidgetItem(text, m_subtitles);
            // The bare language is kept beside the text, since tickedLanguages needs it without
            // the name in brackets.
            item->setData(Qt::UserRole, track.language);
            // Leaving out ItemIsSelectable means that a language can be ticked but not
            // highlighted, so the tick is the only state to read.
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
        }
    }
    m_subtitles->setToolTip(rows.size() > 1
                                ? tr("Each video gets the ticked languages it has, beside it as NAME.LANGUAGE.EXT")
                                : tr("The ticked languages are saved beside the file as NAME.LANGUAGE.EXT"));
    m_subtitles->parentWidget()->setVisible(!languages.isEmpty());
}

// Answers in the list's order, which is the order in which showSubtitles first met the languages.
QStringList MainWindow::tickedLanguages() const
{
    QStringList languages;
    for (int n = 0; n < m_subtitles->count(); ++n) {
        if (m_subtitles->item(n)->checkState() == Qt::Checked)
            languages << m_subtitles->item(n)->data(Qt::UserRole).toString();
    }
    return languages;
}
