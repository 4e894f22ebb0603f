#pragma once

#include <QFrame>

class DownloadItem;
class QLabel;
class QProgressBar;
class QPushButton;

// One row of the downloads list: title, progress bar, bytes, speed, time
// left and state, with Stop, Resume, Open folder and Remove.
class DownloadRow : public QFrame
{
    Q_OBJECT
public:
    explicit DownloadRow(DownloadItem *item, QWidget *parent = nullptr);

    DownloadItem *item() const { return m_item; }

Q_SIGNALS:
    void removeRequested(DownloadRow *row);
    void resumeRequested(DownloadItem *item);

private:
    void refresh();

    DownloadItem *m_item;
    QLabel *m_title = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_figures = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_openFolder = nullptr;
    QPushButton *m_remove = nullptr;
};
