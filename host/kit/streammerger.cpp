/*
 * Joins a video file and an audio file into one by running ffmpeg, without blocking the caller.
 * start() first creates the target, then launches the process; onFinished() or onErrorOccurred()
 * records the result, removes the target on failure and emits finished(). The streams are copied,
 * not encoded again: the first video stream of the first input and the first audio stream of the
 * second.
 */
#include "streammerger.h"

#include "exclusivefile.h"

#include <QFile>
#include <QTimer>

StreamMerger::StreamMerger(QObject *parent)
    : QObject(parent)
{
    // Error output stays on its own channel, as onFinished() takes the failure message from it.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &StreamMerger::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &StreamMerger::onErrorOccurred);
}

void StreamMerger::start(const QString &ffmpeg, const QString &video, const QString &audio, const QString &target)
{
    m_error = createExclusiveFile(target);
    if (!m_error.isEmpty()) {
        // Emitted from the event loop, so finished() does not arrive while the caller is still
        // inside start().
        QTimer::singleShot(0, this, &StreamMerger::finished);
        return;
    }
    // Set only once the target has been created, so a refused target is not remembered for
    // removal.
    m_target = target;
    // ffmpeg's -y overwrites only the empty file made above.
    m_process.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), video,
                             QStringLiteral("-i"), audio, QStringLiteral("-c"), QStringLiteral("copy"),
                             QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-map"),
                             QStringLiteral("1:a:0"), target});
}

void StreamMerger::stop()
{
    // terminate() only asks; the end is still reported through onFinished().
    if (m_process.state() != QProcess::NotRunning)
        m_process.terminate();
}

void StreamMerger::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // Both tests are needed, since the exit code means nothing after a crash.
    m_succeeded = status == QProcess::NormalExit && exitCode == 0;
    if (!m_succeeded) {
        const QStringList lines =
            QString::fromLocal8Bit(m_process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The last line of ffmpeg's error output serves as the message; with no output, the exit
        // code has to do.
        m_error = lines.isEmpty() ? QStringLiteral("ffmpeg ended with exit code %1").arg(exitCode) : lines.constLast();
        QFile::remove(m_target);
    }
    Q_EMIT finished();
}

void StreamMerger::onErrorOccurred(QProcess::ProcessError error)
{
    // A program that ran and failed is reported by onFinished().
    if (error != QProcess::FailedToStart)
        return;
    // QProcess does not emit finished() for a program that never started, so the target is removed
    // and the end reported here.
    m_error = QStringLiteral("cannot run %1: %2").arg(m_process.program(), m_process.errorString());
    QFile::remove(m_target);
    Q_EMIT finished();
}
