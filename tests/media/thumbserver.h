/*
 * Gives a test pages and pictures over HTTP from a Python script run as a child process. The
 * constructor blocks until the script has printed its port, url() builds addresses from that port,
 * and the destructor ends the process.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// tests/media/thumbserver.py for the life of one test: started on a free
// port of 127.0.0.1, stopped (its stdin closed, then killed) at the end.
class ThumbServer
{
public:
    ThumbServer()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(REELSIFT_SOURCE_DIR "/tests/media/thumbserver.py")});
        // Only standard error is passed through; standard output stays a pipe, from which the port
        // is read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        const bool started = m_process.waitForStarted(10000) && m_process.waitForReadyRead(30000);
        // The first line of output is the port. A failed start or a line that is no number gives
        // 0, which the check below reports.
        m_port = started ? m_process.readLine().trimmed().toInt() : 0;
        EXPECT_GT(m_port, 0) << "thumbnail test server did not start";
    }
    ~ThumbServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ThumbServer(const ThumbServer &) = delete;
    ThumbServer &operator=(const ThumbServer &) = delete;

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private:
    QProcess m_process;
    int m_port = 0;
};
