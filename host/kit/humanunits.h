#pragma once

#include <QString>

// "512 B", "1.5 KiB", "32.0 MiB"
QString humanBytes(qint64 bytes);
// humanBytes(), or "-" for 0, which the records use for an unknown size.
QString humanSize(qint64 bytes);
// "1.5 MiB/s"
QString humanSpeed(double bytesPerSecond);
// h:mm:ss
QString clockTime(qint64 seconds);
