/*
 * Samples a running download on a timer and prints its state. refresh() adds each sample to
 * m_window, and describe() compares the current one with the oldest there, which gives speed and
 * time left over roughly the last five seconds. start() must come before finish(), because
 * describe() needs a first sample in m_window.
 */
#include "progressview.h"

#include "console.h"
#include "humanunits.h"

#include <QFileInfo>

namespace {

constexpr int kRefreshMs = 200;
constexpr qint64 kWindowMs = 5000;
constexpr int kBarWidth = 24;

} // namespace

ProgressView::ProgressView(QStringList files, std::function<int()> percent, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_percent(std::move(percent))
    , m_terminal(Console::errIsTerminal())
{
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ProgressView::refresh);
}

void ProgressView::start()
{
    m_clock.start();
    m_window = {measure()};
    m_timer.start();
}

void ProgressView::finish()
{
    m_timer.stop();
    const Sample now = measure();
    if (m_terminal)
        Console::err(QStringLiteral("\r\x1b[K%1\n").arg(describe(now)));
    else if (now.percent / 10 != m_lastStep)
        Console::err(describe(now) + QLatin1Char('\n'));
}

ProgressView::Sample ProgressView::measure() const
{
    Sample sample;
    sample.milliseconds = m_clock.elapsed();
    sample.percent = qBound(0, m_percent(), 100);
    // A file that does not exist yet adds 0.
    for (const QString &file : m_files)
        sample.bytes += QFileInfo(file).size();
    return sample;
}

void ProgressView::refresh()
{
    const Sample now = measure();
    m_window.append(now);
    // Two samples stay even when a refresh came late, so that there is still a span to measure
    // speed over.
    while (m_window.size() > 2 && now.milliseconds - m_window.constFirst().milliseconds > kWindowMs)
        m_window.removeFirst();

    if (m_terminal) {
        // The carriage return goes back to the line's start and the escape sequence clears it, so
        // a shorter text leaves no remains of a longer one.
        Console::err(QStringLiteral("\r\x1b[K%1").arg(describe(now)));
    } else if (now.percent / 10 != m_lastStep) {
        // m_lastStep starts at -1, so 0% gets a line too; a jump from 8% to 31% gives one line,
        // not three.
        m_lastStep = now.percent / 10;
        Console::err(describe(now) + QLatin1Char('\n'));
    }
}

QString ProgressView::describe(const Sample &now) const
{
    const Sample &then = m_window.constFirst();
    const double seconds = (now.milliseconds - then.milliseconds) / 1000.0;
    const double speed = seconds > 0 ? (now.bytes - then.bytes) / seconds : 0.0;
    // The percentage grows with the whole job, a pair's two files included.
    const int gained = now.percent - then.percent;
    // Going from 10% to 20% in 5 seconds leaves 80 * 5 / 10 = 40 seconds. Without a gain there is
    // nothing to divide by, so no time is given.
    const QString left = gained > 0 && now.percent < 100
                             ? clockTime(qint64((100 - now.percent) * seconds / gained + 0.5)) + QStringLiteral(" left")
                             : QStringLiteral("--:--");
    QString text = QStringLiteral("%1%").arg(now.percent, 3);
    if (m_terminal)
        text = bar(now.percent) + QLatin1Char(' ') + text;
    return QStringLiteral("%1  %2  %3  %4").arg(text, humanBytes(now.bytes), humanSpeed(speed), left);
}

QString ProgressView::bar(int percent) const
{
    // Rounded down: 99% fills 23 of the 24 cells, so the bar is full only at 100%.
    const int filled = percent * kBarWidth / 100;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'))
           + QLatin1Char(']');
}
