/*
 * Repeats write() until all bytes are out, since one call may take only part of them.
 */
#include "descriptorwrite.h"

#include <cerrno>
#include <unistd.h>

bool writeAll(int descriptor, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // If 300 of 1000 bytes were taken, the next call offers the remaining 700.
        data += written;
        left -= written;
    }
    return true;
}
