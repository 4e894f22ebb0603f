// The window's choices beside Download: the Quality box and the subtitles
// of the selected video.

#include "mainwindow.h"

#include "qualitypresets.h"
#include "renditiontable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

QWidget *MainWindow::makeQualityBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    m_quality = new QComboBox(box);
    m_quality->setObjectName(QStringLiteral("quality"));
    for (const QualityPreset &preset : qualityPresets())
        m_quality->addItem(preset.label, preset.key);
    m_quality->setCurrentIndex(qMax(0, m_quality->findData(m_settings.qualityPreset)));
    auto *label = new QLabel(tr("Quality:"), box);
    label->setBuddy(m_quality);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(m_quality);
    connect(m_quality, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::onPresetChosen);
    return box;
}

QWidget *MainWindow::makeSubtitleList(QWidget *parent)
{
    auto *box = new QWidget(parent);
    m_subtitlesLabel = new QLabel(tr("Subtitles:"), box);
    m_subtitles = new QListWidget(box);
    m_subtitles->setObjectName(QStringLiteral("subtitles"));
    m_subtitles->setFlow(QListView::LeftToRight);
    m_subtitles->setWrapping(true);
    // Room for two lines of languages; more scroll.
    m_subtitles->setMaximumHeight(m_subtitles->fontMetrics().lineSpacing() * 2 + 12);
    m_subtitles->setToolTip(tr("The ticked languages are saved beside the file as NAME.LANGUAGE.EXT"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_subtitlesLabel, 0, Qt::AlignTop);
    row->addWidget(m_subtitles, 1);
    box->hide();
    return box;
}

QString MainWindow::currentPreset() const
{
    return m_quality->currentData().toString();
}

void MainWindow::onPresetChosen()
{
    m_settings.qualityPreset = currentPreset();
    saveSettings(m_settings);
    showPresetChoice();
}

// The table shows what the preset picks for the one video selected.
void MainWindow::showPresetChoice()
{
    const QList<int> rows = selectedVideos();
    if (rows.size() != 1 || currentPreset() == kTablePreset)
        return;
    const VideoRecord &record = m_records.at(rows.first());
    QString error;
    const std::optional<Rendition> rendition = presetRendition(currentPreset(), record, &error);
    m_fillingTable = true;
    if (rendition)
        selectRendition(m_renditions, record, *rendition);
    else
        m_renditions->clearSelection();
    m_fillingTable = false;
}

// A rendition the user selects is the one to download.
void MainWindow::onRenditionSelection()
{
    if (m_fillingTable || m_renditions->selectionModel()->selectedRows().isEmpty())
        return;
    m_quality->setCurrentIndex(m_quality->findData(kTablePreset));
}

// The list shows the languages of video `row`, none ticked; it hides for a
// video without subtitles, and for none or several selected (-1).
void MainWindow::showSubtitles(int row)
{
    m_subtitles->clear();
    m_subtitlesRow = row;
    const QList<SubtitleTrack> tracks = m_facts.value(row).subtitles;
    for (const SubtitleTrack &track : tracks) {
        // The page's names, shown as text only.
        const QString text = track.name.isEmpty() || track.name == track.language
            ? track.language
            : QStringLiteral("%1 (%2)").arg(track.language, track.name);
        auto *item = new QListWidgetItem(text, m_subtitles);
        item->setData(Qt::UserRole, track.language);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    m_subtitles->parentWidget()->setVisible(!tracks.isEmpty());
}

QList<SubtitleTrack> MainWindow::tickedSubtitles(int row) const
{
    if (row != m_subtitlesRow)
        return {};
    QList<SubtitleTrack> ticked;
    const QList<SubtitleTrack> tracks = m_facts.value(row).subtitles;
    for (int n = 0; n < m_subtitles->count() && n < tracks.size(); ++n) {
        if (m_subtitles->item(n)->checkState() == Qt::Checked)
            ticked << tracks.at(n);
    }
    return ticked;
}
