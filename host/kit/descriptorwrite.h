#pragma once

#include <QByteArray>

// Writes all of `bytes` to the open file descriptor, again after a signal
// interrupts the write; false when the descriptor takes no more.
bool writeAll(int descriptor, const QByteArray &bytes);
