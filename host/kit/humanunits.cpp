/*
 * Formats sizes, speeds and durations for display; sizes and speeds share one scaler that works in
 * steps of 1024.
 */
#include "humanunits.h"

#include <iterator>

namespace {

QString scaled(double value, const char *suffix)
{
    static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Stops at the last unit, so 2048 TiB stays "2048.0 TiB".
    while (value >= 1024.0 && unit + 1 < int(std::size(units))) {
        value /= 1024.0;
        ++unit;
    }
    // Plain bytes lose their fraction: a speed of 512.7 shows as "512 B/s".
    const QString number = unit == 0 ? QString::number(qint64(value)) : QString::number(value, 'f', 1);
    return QStringLiteral("%1 %2%3").arg(number, QLatin1String(units[unit]), QLatin1String(suffix));
}

} // namespace

QString humanBytes(qint64 bytes)
{
    return scaled(double(qMax<qint64>(0, bytes)), "");
}

QString humanSize(qint64 bytes)
{
    return bytes > 0 ? humanBytes(bytes) : QStringLiteral("-");
}

QString humanSpeed(double bytesPerSecond)
{
    return scaled(qMax(0.0, bytesPerSecond), "/s");
}

QString clockTime(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    // Hours are neither padded nor wrapped into days: 3725 gives "1:02:05", 90000 gives
    // "25:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
