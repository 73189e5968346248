/*
 * Checks the path and the expected size first, then passes the content on through the caller's
 * buffer until a read returns nothing.
 */
#include "platform/file_reading.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velmoro::platform {

bool readRegularFile(const QString &path, std::optional<qint64> size, std::vector<char> &buffer,
                     const std::function<void(const char *data, qint64 length)> &piece)
{
    const QFileInfo info(path);
    if (!info.isFile() || (size && info.size() != *size))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    constexpr qint64 largest = 256 << 10;
    // 100 bytes ask for 4096, 10000 for 10001, and 1 MiB for the cap of 262144.
    const size_t wanted = size_t(std::clamp<qint64>(file.size() + 1, 4096, largest));
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    for (;;) {
        const qint64 read = file.read(buffer.data(), qint64(buffer.size()));
        // Pieces may already have been handed over by now, so the caller must discard them on
        // false.
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        piece(buffer.data(), read);
    }
}

} // namespace velmoro::platform
