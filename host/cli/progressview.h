#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

// Shows a download's progress on standard error: a bar redrawn in place on a
// terminal, otherwise one line per ten percent. Bytes and speed come from
// the size of the files on disk; the percentage from the engine's reports.
class ProgressView : public QObject
{
    Q_OBJECT
public:
    ProgressView(QStringList files, std::function<int()> percent, QObject *parent = nullptr);

    void start();
    // Draws the last state and ends the bar's line.
    void finish();

private:
    struct Sample {
        qint64 milliseconds = 0;
        qint64 bytes = 0;
        int percent = 0;
    };

    void refresh();
    Sample measure() const;
    QString describe(const Sample &now) const;
    QString bar(int percent) const;

    QStringList m_files;
    std::function<int()> m_percent;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QVector<Sample> m_window; // recent samples, for speed and time left
    bool m_terminal = false;
    int m_lastStep = -1;
};
