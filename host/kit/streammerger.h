#pragma once

#include <QObject>
#include <QProcess>

// Puts a video stream and an audio stream into one file with ffmpeg, copying
// both without re-encoding.
class StreamMerger : public QObject
{
    Q_OBJECT
public:
    explicit StreamMerger(QObject *parent = nullptr);

    void start(const QString &ffmpeg, const QString &video, const QString &audio, const QString &target);
    void stop();

    bool succeeded() const { return m_succeeded; }
    // What went wrong, when it did: ffmpeg's last message or the start failure.
    QString errorText() const { return m_error; }

Q_SIGNALS:
    void finished();

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);

    QProcess m_process;
    QString m_target;
    QString m_error;
    bool m_succeeded = false;
};
